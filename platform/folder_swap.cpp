#include "platform/folder_swap.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/folder_listing.h"
#include "platform/folder_trees.h"
#include "platform/log.h"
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
    const size_t slash = folder.find_last_of(kPathSeparators);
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

std::string markerIn(const std::string& folder) {
    return folder + kFolderSeparator + kStoreWorkMarker;
}

// Puts the marker into a folder; false with the errno of the refusal.
bool markFolder(const std::string& folder, int& error) {
    if (isStoreWorkingFolder(folder)) return true;
    FILE* file = openNewFile(markerIn(folder).c_str(), "wb", 0644);
    if (file && std::fclose(file) == 0) return true;
    error = errno != 0 ? errno : EIO;
    return false;
}

void unmarkFolder(const std::string& folder) {
    if (isStoreWorkingFolder(folder)) removePath(markerIn(folder).c_str());
}

void note(TreeFailure* failure, const std::string& path, int error) {
    if (failure && failure->error == 0) *failure = {path, false, error != 0 ? error : EIO};
}

// A move of `folder` refused: on Windows a file held open in it is the likely cause.
void noteRefusedMove(TreeFailure* failure, const std::string& folder, int error) {
    const std::string held = fileHeldOpenIn(folder);
    if (held.empty()) {
        note(failure, folder, error);
    } else {
        note(failure, held, EBUSY);
    }
}

}  // namespace

std::string freshFolderFor(const std::string& folder) {
    return besideWith(folder, freshEnding);
}

std::string previousFolderFor(const std::string& folder) {
    return besideWith(folder, previousEnding);
}

bool isStoreWorkingFolder(const std::string& folder) {
    const std::string marker = markerIn(folder);
    FileStat status;
    return folderExists(folder) && !isSymbolicLink(marker.c_str()) &&
           statPath(marker.c_str(), &status) == 0 && status.isFile;
}

bool leftAsTheUsers(const std::string& path) {
    if (!entryExists(path) || isStoreWorkingFolder(path)) return false;
    logLine("%s is not one of the Store's working folders (it holds no %s): left as it is",
            path.c_str(), kStoreWorkMarker);
    return true;
}

bool makeStoreWorkingFolder(const std::string& folder, int& error) {
    const size_t slash = folder.find_last_of(kPathSeparators);
    if (slash != std::string::npos && slash > 0) makeFolderPath(folder.substr(0, slash), 0755);
    if (makeDir(folder.c_str(), 0755) != 0) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    if (markFolder(folder, error)) return true;
    // Made just now and empty: without its marker it would seem the user's.
    deleteTree(folder);
    return false;
}

bool deleteStoreWorkingFolder(const std::string& folder) {
    if (!isStoreWorkingFolder(folder)) return !entryExists(folder);
    return deleteTree(folder);
}

bool prepareFreshFolder(const std::string& source, const std::string& folder,
                        TreeFailure* failure) {
    const std::string fresh = freshFolderFor(folder);
    if (leftAsTheUsers(fresh)) {
        note(failure, fresh, EEXIST);
        return false;
    }
    deleteStoreWorkingFolder(fresh);
    if (!swapStepAllowed()) return false;
    int error = 0;
    if (!makeStoreWorkingFolder(fresh, error)) {
        note(failure, fresh, error);
        return false;
    }
    if (!swapStepAllowed()) return false;
    // The old folder's files come along as they are: what the user keeps in an emulator's
    // folder (its settings, its saves, links to other folders) and files of older versions the
    // new one doesn't bring.
    bool ok = !folderExists(folder) || copyTreeCarry(folder, fresh, failure);
    if (!swapStepAllowed()) return false;
    ok = ok && copyTreeReplace(source, fresh, failure);
    if (!ok) deleteStoreWorkingFolder(fresh);
    return ok;
}

bool swapFolderIn(const std::string& folder, TreeFailure* failure) {
    const std::string fresh = freshFolderFor(folder);
    const std::string previous = previousFolderFor(folder);
    if (!swapStepAllowed()) return false;
    // The old folder's working name is taken by a folder of the user's (finishFolderSwap would
    // have dealt with one of the Store's).
    if (entryExists(previous)) {
        note(failure, previous, EEXIST);
        deleteStoreWorkingFolder(fresh);
        return false;
    }
    const bool hadOld = folderExists(folder);
    if (hadOld) {
        int error = 0;
        if (!markFolder(folder, error)) {
            note(failure, markerIn(folder), error);
            deleteStoreWorkingFolder(fresh);
            return false;
        }
        if (!swapStepAllowed()) return false;
        if (renamePathNoReplace(folder.c_str(), previous.c_str()) != 0) {
            noteRefusedMove(failure, folder, errno);
            unmarkFolder(folder);
            deleteStoreWorkingFolder(fresh);
            return false;
        }
    }
    if (!swapStepAllowed()) return false;
    if (renamePathNoReplace(fresh.c_str(), folder.c_str()) != 0) {
        const int error = errno;
        noteRefusedMove(failure, entryExists(folder) ? folder : fresh, error);
        if (hadOld) {
            renamePathNoReplace(previous.c_str(), folder.c_str());
            unmarkFolder(folder);
        }
        deleteStoreWorkingFolder(fresh);
        return false;
    }
    // The new folder gives up its marker before the old one goes: a kill between the two
    // leaves the old one marked, which the start deletes.
    if (!swapStepAllowed()) return true;
    unmarkFolder(folder);
    if (!swapStepAllowed()) return true;
    if (hadOld) deleteStoreWorkingFolder(previous);
    return true;
}

void finishFolderSwap(const std::string& folder) {
    const std::string previous = previousFolderFor(folder);
    const std::string fresh = freshFolderFor(folder);
    if (isStoreWorkingFolder(previous)) {
        // Back in place first: the fresh folder may be whole, but nothing says so.
        if (!swapStepAllowed()) return;
        if (!folderExists(folder)) {
            renamePathNoReplace(previous.c_str(), folder.c_str());
        } else {
            deleteStoreWorkingFolder(previous);
        }
    } else {
        leftAsTheUsers(previous);
    }
    if (isStoreWorkingFolder(fresh)) {
        if (!swapStepAllowed()) return;
        deleteStoreWorkingFolder(fresh);
    } else {
        leftAsTheUsers(fresh);
    }
    // Outside a swap the folder carries no marker: the old folder was marked for its move.
    if (isStoreWorkingFolder(folder)) {
        if (!swapStepAllowed()) return;
        unmarkFolder(folder);
    }
}

void finishFolderSwaps(const std::string& parent) {
    std::set<std::string> folders;
    if (DIR* dir = openDir(parent.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // A folder that keeps the marker outside a swap is what a kill left of one.
            const std::string path = parent + kFolderSeparator + name;
            if (!name.empty() && name[0] != '.' && isStoreWorkingFolder(path)) folders.insert(path);
            if (name.size() < 2 || name[0] != '.') continue;
            for (const std::string& ending : {freshEnding, previousEnding}) {
                if (endsWith(name, ending) && name.size() > ending.size() + 1) {
                    folders.insert(parent + kFolderSeparator +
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
        if (entry.kind != EntryKind::Folder) continue;
        const std::string child = work + kFolderSeparator + entry.name;
        if (!leftAsTheUsers(child)) deleteStoreWorkingFolder(child);
    }
}

}  // namespace platform
