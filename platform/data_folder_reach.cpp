#include "platform/data_folder_reach.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"

namespace platform {

namespace {

int makeError = 0;

// Workers read the program's files too (the caches, the cloud's records).
std::mutex foundMutex;
std::set<std::string> found;

// The folder that the parents' walk stopped at said why: the first step below the deepest
// existing folder is made once more for its errno.
int whyNotMade(const std::string& folder) {
    std::string existing = folder;
    std::string step = folder;
    for (;;) {
        const size_t separator = existing.find_last_of(kPathSeparators);
        if (separator == std::string::npos || separator == 0) break;
        step = existing;
        existing = existing.substr(0, separator);
        if (folderAt(existing)) break;
    }
    errno = 0;
    if (makeDir(step.c_str(), 0755) == 0) {
        removePath(step.c_str());
        return EIO;
    }
    return errno != 0 ? errno : EIO;
}

std::string reasonWords(int error) {
    if (error == EROFS) return "the disk is read-only";
    if (error == ENOTDIR) return "a file stands where a folder must be";
    return fileErrorWords(error, "");
}

// Keys by the local path, whichever form the caller used.
std::string keyOf(const std::string& path) {
    return mapPath(path);
}

bool inDataFolder(const std::string& local) {
    return !dataFolder.empty() && local.size() > dataFolder.size() &&
           samePathText(local.c_str(), dataFolder.c_str(), dataFolder.size()) &&
           (local[dataFolder.size()] == '/' || local[dataFolder.size()] == '\\');
}

}  // namespace

bool makeDataFolder() {
    makeFolderPath(dataFolder, 0755);
    if (folderAt(dataFolder)) {
        makeError = 0;
        return true;
    }
    makeError = whyNotMade(dataFolder);
    std::fprintf(stderr, "Quorvex's data folder can't be made: %s (%s)\n",
                 withFolderSeparators(dataFolder).c_str(), reasonWords(makeError).c_str());
    return false;
}

int dataFolderMakeError() {
    return makeError;
}

std::string dataFolderMakeText() {
    if (makeError == 0) return "";
    return "The data folder can't be made: " + withFolderSeparators(dataFolder) + " (" +
           reasonWords(makeError) + ")";
}

DataFolderPresence dataFolderPresence() {
    return dataFolder.empty() || folderAt(dataFolder) ? DataFolderPresence::here
                                                      : DataFolderPresence::away;
}

bool dataFolderReachable() {
    return dataFolderPresence() == DataFolderPresence::here;
}

bool reclaimDataFolder(std::string& why) {
    why.clear();
    return true;
}

void noteFoundThisRun(const std::string& path) {
    std::string key = keyOf(path);
    const std::lock_guard<std::mutex> lock(foundMutex);
    found.insert(std::move(key));
}

void forgetFoundThisRun(const std::string& path) {
    const std::string key = keyOf(path);
    const std::lock_guard<std::mutex> lock(foundMutex);
    found.erase(key);
}

bool goneSinceFound(const std::string& path) {
    const std::string key = keyOf(path);
    {
        const std::lock_guard<std::mutex> lock(foundMutex);
        if (found.count(key) != 0) return true;
    }
    return inDataFolder(key) && !dataFolderReachable();
}

bool belowDataFolderPath(const std::string& path) {
    return inDataFolder(keyOf(path));
}

void forgetFilesFoundForTest() {
    const std::lock_guard<std::mutex> lock(foundMutex);
    found.clear();
}

}  // namespace platform
