#include "platform/file_walk.h"

#include <dirent.h>
#include <set>

#include "platform/file_shims.h"
#include "platform/path_mapping.h"

namespace platform {

namespace {

const int64_t largestListedFile = 67108864;  // 64 MiB: the backups read files whole

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The real folder behind a path, so that a folder reached again through a link is recognised.
std::string realFolder(const std::string& folder) {
    const std::string local = mapPath(folder);
    const std::string real = physicalPath(local);
    return real.empty() ? local : real;
}

void listFiles(const std::string& folder, std::vector<std::string>& out,
               std::set<std::string>& walked) {
    for (const std::string& name : folderEntryNames(folder)) {
        const std::string path = folder + "/" + name;
        FileStat status;
        if (statPath(path.c_str(), &status) != 0) continue;
        if (status.isDir) {
            // A linked folder is not entered: it may lead anywhere on the machine, and what it
            // holds would go into the backup and on to the cloud. A folder reached twice (a
            // bind mount) is walked once.
            if (isSymbolicLink(path.c_str())) continue;
            if (walked.insert(realFolder(path)).second) listFiles(path, out, walked);
        } else if (status.isFile && status.size <= largestListedFile && !endsWith(name, ".tmp") &&
                   !endsWith(name, ".part")) {
            // A linked file counts only where it really lies inside the data folder: one that
            // leads out would carry a file of the machine into the backup and the cloud.
            if (isSymbolicLink(path.c_str()) && !isInDataFolder(mapPath(path))) continue;
            out.push_back(path);
        }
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

void listFilesRecursive(const std::string& folder, std::vector<std::string>& out) {
    // Nor is a folder walked that is itself a link out of the data folder.
    if (!isInDataFolder(mapPath(folder))) return;
    std::set<std::string> walked = {realFolder(folder)};
    listFiles(folder, out, walked);
}

}  // namespace platform
