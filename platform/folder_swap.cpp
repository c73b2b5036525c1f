#include "platform/folder_swap.h"

#include <dirent.h>

#include <vector>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/folder_listing.h"
#include "platform/folder_trees.h"
#include "platform/no_replace_rename.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/update_swap.h"

namespace platform {

namespace {

const std::string freshEnding = ".qxnew";
const std::string previousEnding = ".qxprev";

bool folderExists(const std::string& path) {
    FileStat status;
    return statPath(path.c_str(), &status) == 0 && status.isDir && !isSymbolicLink(path.c_str());
}

// The parent and the name of a local path, split at its last separator.
void splitPath(const std::string& folder, std::string& parent, std::string& name) {
    const size_t slash = folder.find_last_of("/\\");
    parent = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    name = slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::string besideWith(const std::string& folder, const std::string& ending) {
    std::string parent;
    std::string name;
    splitPath(folder, parent, name);
    return parent + "." + name + ending;
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A working folder of the Store's: it holds the marker, a plain file, at its top.
bool holdsWorkMarker(const std::string& folder) {
    const std::string marker = folder + kFolderSeparator + kStoreWorkMarker;
    FileStat status;
    return !isSymbolicLink(marker.c_str()) && statPath(marker.c_str(), &status) == 0 &&
           status.isFile;
}

}  // namespace

std::string freshFolderFor(const std::string& folder) {
    return besideWith(folder, freshEnding);
}

std::string previousFolderFor(const std::string& folder) {
    return besideWith(folder, previousEnding);
}

bool prepareFreshFolder(const std::string& source, const std::string& folder) {
    const std::string fresh = freshFolderFor(folder);
    deleteTree(fresh);
    if (!swapStepAllowed()) return false;
    // The old folder's files come along as they are: what the user keeps in an emulator's
    // folder (its settings, its saves, links to other folders) and files of older versions the
    // new one doesn't bring.
    bool ok = !folderExists(folder) || copyTreeCarry(folder, fresh);
    if (!swapStepAllowed()) return false;
    ok = ok && copyTreeReplace(source, fresh);
    if (!ok) deleteTree(fresh);
    return ok;
}

bool swapFolderIn(const std::string& folder) {
    const std::string fresh = freshFolderFor(folder);
    const std::string previous = previousFolderFor(folder);
    if (!swapStepAllowed()) return false;
    const bool hadOld = folderExists(folder);
    if (hadOld && renamePathNoReplace(folder.c_str(), previous.c_str()) != 0) {
        deleteTree(fresh);
        return false;
    }
    if (!swapStepAllowed()) return false;
    if (renamePathNoReplace(fresh.c_str(), folder.c_str()) != 0) {
        if (hadOld) renamePathNoReplace(previous.c_str(), folder.c_str());
        deleteTree(fresh);
        return false;
    }
    if (!swapStepAllowed()) return true;
    deleteTree(previous);
    return true;
}

void finishFolderSwap(const std::string& folder) {
    const std::string previous = previousFolderFor(folder);
    if (folderExists(previous)) {
        // Back in place first: the fresh folder may be whole, but nothing says so.
        if (!folderExists(folder)) {
            if (!swapStepAllowed()) return;
            renamePathNoReplace(previous.c_str(), folder.c_str());
        } else {
            if (!swapStepAllowed()) return;
            deleteTree(previous);
        }
    }
    if (!swapStepAllowed()) return;
    deleteTree(freshFolderFor(folder));
}

void finishFolderSwaps(const std::string& parent) {
    std::vector<std::string> folders;
    if (DIR* dir = openDir(parent.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() < 2 || name[0] != '.') continue;
            for (const std::string& ending : {freshEnding, previousEnding}) {
                if (endsWith(name, ending) && name.size() > ending.size() + 1) {
                    folders.push_back(parent + "/" +
                                      name.substr(1, name.size() - 1 - ending.size()));
                }
            }
        }
        closedir(dir);
    }
    for (const std::string& folder : folders) finishFolderSwap(folder);
}

void repairStoreInstalls() {
    finishFolderSwaps(nativePath(kEmulatorsFolder));
    const std::string work = nativePath(kStoreWorkFolder);
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(work, entries, true)) return;
    for (const FolderEntry& entry : entries) {
        const std::string child = work + kFolderSeparator + entry.name;
        if (entry.kind == EntryKind::Folder && holdsWorkMarker(child)) deleteTree(child);
    }
}

}  // namespace platform
