#include "platform/file_walk.h"

#include <dirent.h>

#include "platform/file_shims.h"
#include "platform/folder_listing.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"

namespace platform {

namespace {

const int64_t largestListedFile = 67108864;  // 64 MiB: the backups read files whole

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Walk {
    std::vector<std::string>& out;
    int passedOver = 0;  // folders below the deepest walked level, left out
};

// `folder` is the console path the listed names are joined to, `local` the same folder on this
// machine. Each folder is listed by name below the one before, never through a link, so the
// cost is one listing per folder and one status per file whatever the depth.
void listFiles(const std::string& folder, const std::string& local, int depth, Walk& walk) {
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(local, entries, depth == 0)) return;
    for (const FolderEntry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        const std::string localPath = local + kFolderSeparator + entry.name;
        if (entry.kind == EntryKind::Folder) {
            if (depth == kDeepestWalkedLevel) {
                ++walk.passedOver;
            } else {
                listFiles(path, localPath, depth + 1, walk);
            }
            continue;
        }
        // A linked folder is never entered: it may lead anywhere on the machine, and what it
        // holds would go into the backup and on to the cloud.
        if (entry.kind == EntryKind::Other || endsWith(entry.name, ".tmp") ||
            endsWith(entry.name, ".part")) {
            continue;
        }
        FileStat status;
        if (statPath(localPath.c_str(), &status) != 0 || !status.isFile ||
            status.size > largestListedFile) {
            continue;
        }
        // A linked file counts only where it really lies inside the data folder: one that leads
        // out would carry a file of the machine into the backup and the cloud.
        if (entry.kind == EntryKind::Link && !isInDataFolder(localPath)) continue;
        walk.out.push_back(path);
    }
}

}  // namespace

std::vector<std::string> folderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = openDir(folder.c_str());
    if (!listing) return names;
    while (struct dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

int listFilesRecursive(const std::string& folder, std::vector<std::string>& out) {
    // The one path resolution of the walk: nor is a folder walked that is itself a link out of
    // the data folder.
    const std::string local = nativePath(folder);
    if (!isInDataFolder(local)) return 0;
    Walk walk{out};
    listFiles(folder, local, 0, walk);
    if (walk.passedOver > 0) {
        logLine("%s: folders more than %d levels deep were passed over", folder.c_str(),
                kDeepestWalkedLevel);
    }
    return walk.passedOver;
}

std::string foldersLeftOutWords(int count) {
    if (count <= 0) return "";
    return std::to_string(count) + (count == 1 ? " folder" : " folders") + " more than " +
           std::to_string(kDeepestWalkedLevel) + " levels deep " + (count == 1 ? "was" : "were") +
           " left out";
}

}  // namespace platform
