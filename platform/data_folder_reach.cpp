#include "platform/data_folder_reach.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/folder_identity.h"
#include "platform/folder_trees.h"
#include "platform/instance_lock.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/random_bytes.h"
#include "platform/replace_file.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

int makeError = 0;
std::string makeWords;
// Once back, the folder was found held by another launcher (or its locks couldn't be taken):
// this run writes nothing there until a reclaim takes them. The writers' workers read it.
std::atomic<bool> notClaimed{false};

// Workers read the program's files too (the caches, the cloud's records).
std::mutex foundMutex;
std::set<std::string> found;

std::string reasonWords(int error) {
    if (error == EROFS) return "the disk is read-only";
    if (error == ENOTDIR) return "a file stands where a folder must be";
    return fileErrorWords(error, "");
}

// Why the data folder couldn't be made, walking up its path: a step that is a link leading
// nowhere, or that isn't a folder, says so (making it again would only say "File exists");
// else the first step below the deepest existing folder is made once more for its errno.
struct NotMade {
    int error = EIO;
    std::string words;
};

NotMade brokenLink(const std::string& path) {
    return {ENOENT, withFolderSeparators(path) + " is a link to a folder that isn't there"};
}

NotMade whyNotMade(const std::string& folder) {
    std::string existing = folder;
    std::string step = folder;
    for (;;) {
        // Windows takes a junction whose target is gone for a folder.
        if (isSymbolicLink(existing.c_str()) && resolvedExistingPath(existing).empty()) {
            return brokenLink(existing);
        }
        if (entryExists(existing) && !folderAt(existing)) return {ENOTDIR, reasonWords(ENOTDIR)};
        if (existing.size() < folder.size() && folderAt(existing)) break;
        const size_t separator = existing.find_last_of(kPathSeparators);
        if (separator == std::string::npos || separator == 0) break;
        step = existing;
        existing = existing.substr(0, separator);
    }
    errno = 0;
    if (makeDir(step.c_str(), 0755) == 0) {
        removePath(step.c_str());
        return {EIO, reasonWords(EIO)};
    }
    const int error = errno != 0 ? errno : EIO;
    // A name that is taken while nothing can be found under it: a link that leads nowhere, as
    // Wine sees one of the machine underneath.
    if (error == EEXIST && !entryExists(step)) return brokenLink(step);
    return {error, reasonWords(error)};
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

// `path` is `folder` or lies below it, whichever separators either is written with.
bool atOrBelow(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() < folder.size()) return false;
    const std::string native = withFolderSeparators(path.substr(0, folder.size() + 1));
    const std::string root = withFolderSeparators(folder);
    if (!samePathText(native.c_str(), root.c_str(), root.size())) return false;
    return native.size() == root.size() ||
           std::string(kPathSeparators).find(native[root.size()]) != std::string::npos;
}

// What this run knows its data folder by, taken at the start.
struct Mark {
    std::string folder;       // the data folder it was taken of; "" before the start
    std::string id;           // the id its mark file holds; "" when none could be read or made
    FolderIdentity identity;  // the folder itself at the start, or at the last reclaim
};

// Taken at the start (and by tests); the writers' workers read it.
std::mutex markMutex;
Mark mark;

// The mark that the start took, when it was taken of the folder that dataFolder names.
bool startMark(Mark& taken) {
    {
        const std::lock_guard<std::mutex> lock(markMutex);
        taken = mark;
    }
    return !dataFolder.empty() && taken.folder.size() == dataFolder.size() &&
           atOrBelow(dataFolder, taken.folder);
}

enum class MarkRead { found, missing, unreadable };

// The look at the folder reads its mark itself: that read isn't held back as one of a folder
// that isn't this run's, which the look is to find out.
thread_local bool readingMark = false;

// A mark is one line of up to 64 letters and digits; anything else there isn't read as one.
MarkRead readMark(std::string& id) {
    id.clear();
    std::string text;
    errno = 0;
    readingMark = true;
    const FileRead read = readWholeFile(mapPath(kDataFolderMarkFile), text, 256);
    readingMark = false;
    if (read == FileRead::unopened && (errno == ENOENT || errno == ENOTDIR)) {
        return MarkRead::missing;
    }
    if (read != FileRead::whole) return MarkRead::unreadable;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty() || text.size() > 64) return MarkRead::unreadable;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return MarkRead::unreadable;
        }
    }
    id = text;
    return MarkRead::found;
}

// 128 random bits in hexadecimal: no two installs share one.
std::string newMarkId() {
    unsigned char bytes[16];
    randomBytes(bytes, sizeof bytes);
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char byte : bytes) {
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

}  // namespace

bool makeDataFolder() {
    makeFolderPath(dataFolder, 0755);
    if (folderAt(dataFolder)) {
        makeError = 0;
        makeWords.clear();
        return true;
    }
    const NotMade why = whyNotMade(dataFolder);
    makeError = why.error;
    makeWords = why.words;
    std::fprintf(stderr, "Quorvex's data folder can't be made: %s (%s)\n",
                 withFolderSeparators(dataFolder).c_str(), makeWords.c_str());
    return false;
}

int dataFolderMakeError() {
    return makeError;
}

std::string dataFolderMakeText() {
    if (makeError == 0) return "";
    return "The data folder can't be made: " + withFolderSeparators(dataFolder) + " (" + makeWords +
           ")";
}

void markDataFolder() {
    {
        const std::lock_guard<std::mutex> lock(markMutex);
        mark = Mark();
    }
    Mark taken;
    taken.folder = dataFolder;
    if (!dataFolder.empty() && folderAt(dataFolder)) {
        taken.identity = folderIdentity(dataFolder);
        std::string id;
        const MarkRead read = readMark(id);
        if (read == MarkRead::missing) {
            id = newMarkId();
            if (!replaceFileContents(mapPath(kDataFolderMarkFile), id + "\n")) {
                logLine(
                    "the data folder's mark can't be written (%s): the folder is known by "
                    "itself",
                    fileErrorWords(errno, "data-folder-id.txt").c_str());
                id.clear();
            }
        } else if (read == MarkRead::unreadable) {
            // A file that can't be read is never written over.
            logLine("the data folder's mark can't be read: the folder is known by itself");
        }
        taken.id = id;
    }
    const std::lock_guard<std::mutex> lock(markMutex);
    mark = taken;
}

DataFolderPresence dataFolderPresence() {
    Mark taken;
    if (!startMark(taken) || (taken.id.empty() && !taken.identity.known)) {
        return dataFolder.empty() || folderAt(dataFolder) ? DataFolderPresence::here
                                                          : DataFolderPresence::away;
    }
    std::string id;
    const MarkRead read = readMark(id);
    const bool sameFolder = taken.identity.known && folderIdentity(dataFolder) == taken.identity;
    if (read == MarkRead::found && !taken.id.empty()) {
        if (id != taken.id) return DataFolderPresence::anotherInstall;
        return (sameFolder || !taken.identity.known) && claimStands()
                   ? DataFolderPresence::here
                   : DataFolderPresence::returned;
    }
    // No mark of its own there: the very folder of the start (its mark deleted since, or one
    // that couldn't be written), or a folder that isn't this run's.
    if (sameFolder) return claimStands() ? DataFolderPresence::here : DataFolderPresence::returned;
    if (read == MarkRead::found ||
        (read == MarkRead::missing && folderAt(mapPath(kConfigFolder)))) {
        return DataFolderPresence::anotherInstall;
    }
    return DataFolderPresence::away;
}

bool dataFolderReachable() {
    return !notClaimed && dataFolderPresence() == DataFolderPresence::here;
}

InstanceLock reclaimDataFolder() {
    const InstanceLock claim = claimDataFolderAgain();
    notClaimed = claim != InstanceLock::taken;
    if (notClaimed) return claim;
    // The folder claimed now is the one that counts as this run's from here on.
    const std::lock_guard<std::mutex> lock(markMutex);
    const FolderIdentity now = folderIdentity(dataFolder);
    if (mark.identity.known && now.known && mark.folder == dataFolder) mark.identity = now;
    return claim;
}

bool dataFolderHeldElsewhere() {
    return notClaimed;
}

bool outOfReach(const std::string& path) {
    return !readingMark && inDataFolder(keyOf(path)) && !dataFolderReachable();
}

bool dataFolderRefusesWrite(const std::string& path) {
    Mark taken;
    if (!startMark(taken) || !atOrBelow(mapPath(path), dataFolder)) return false;
    if (dataFolderReachable()) return false;
    errno = ENOENT;
    return true;
}

size_t dataFolderPrefixLength(const std::string& path) {
    Mark taken;
    if (!startMark(taken) || !atOrBelow(path, dataFolder)) return 0;
    return dataFolder.size();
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
