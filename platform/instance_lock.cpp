#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdio>

#include "platform/file_error_words.h"

namespace platform {

namespace {

std::string trouble;
// The config folder that claimDataFolder claimed; empty before. Set once, before any worker
// looks at the data folder.
std::string claimedFolder;

// Why a lock can't be taken, naming what stands at its path.
std::string lockErrorWords(int error, const std::string& name) {
    switch (error) {
        case EISDIR:
            return "a folder stands in its place";
        case ELOOP:
            return "a link stands in its place";
        default:
            return fileErrorWords(error, name);
    }
}

}  // namespace

std::string instanceLockPath(const std::string& configFolder) {
    return configFolder + "/quorvex.lock";
}

bool claimDataFolder(const std::string& configFolder) {
    const std::string lockFile = instanceLockPath(configFolder);
    trouble.clear();
    claimedFolder = configFolder;
    int folderError = 0;
    int fileError = 0;
    const InstanceLock folder = lockConfigFolder(configFolder, folderError);
    // Taken in this order by every start: of two at the same time, the one that lost the
    // folder's lock never touches the file.
    const InstanceLock file = folder == InstanceLock::heldElsewhere
                                  ? InstanceLock::heldElsewhere
                                  : lockInstance(lockFile, fileError);
    if (folder == InstanceLock::heldElsewhere || file == InstanceLock::heldElsewhere) {
        releaseInstanceLock();
        // No message box: it would wait for a click, and a TV with only a controller has no
        // mouse.
        std::fprintf(stderr, "Quorvex is already running\n");
        bringInstanceForward(lockFile);
        return false;
    }
    const std::string folderTrouble = folder == InstanceLock::unavailable
                                          ? "the config folder " + configFolder +
                                                " can't be locked (" +
                                                lockErrorWords(folderError, configFolder) + ")"
                                          : "";
    const std::string fileTrouble = file == InstanceLock::unavailable
                                        ? "the lock file " + lockFile + " can't be used (" +
                                              lockErrorWords(fileError, "quorvex.lock") + ")"
                                        : "";
    // A config folder that isn't there (a data folder that couldn't be made) holds nothing that
    // a second launcher could write over, and the start goes on to say why it can't be made.
    if (!folderTrouble.empty() && !fileTrouble.empty() && folderError != ENOENT) {
        // Nothing tells whether another launcher uses the folder: it is not taken as free.
        std::fprintf(stderr,
                     "Quorvex can't make sure it is the only one on its data folder: %s; %s\n",
                     folderTrouble.c_str(), fileTrouble.c_str());
        return false;
    }
    if (!folderTrouble.empty() && !fileTrouble.empty()) {
        trouble = folderTrouble + ": nothing can be written there, so no lock is needed";
    } else if (!folderTrouble.empty()) {
        trouble = folderTrouble + ": the data folder is held by its lock file";
    } else if (!fileTrouble.empty()) {
        trouble = fileTrouble + ": the data folder is held by the lock on its config folder";
    }
    return true;
}

InstanceLock claimDataFolderAgain() {
    if (claimedFolder.empty()) return InstanceLock::taken;
    releaseInstanceLock();
    int folderError = 0;
    int fileError = 0;
    // In the start's order: the folder's lock first.
    const InstanceLock folder = lockConfigFolder(claimedFolder, folderError);
    const InstanceLock file = folder == InstanceLock::heldElsewhere
                                  ? InstanceLock::heldElsewhere
                                  : lockInstance(instanceLockPath(claimedFolder), fileError);
    if (folder == InstanceLock::heldElsewhere || file == InstanceLock::heldElsewhere) {
        releaseInstanceLock();
        return InstanceLock::heldElsewhere;
    }
    if (folder == InstanceLock::unavailable && file == InstanceLock::unavailable) {
        return InstanceLock::unavailable;
    }
    return InstanceLock::taken;
}

bool claimStands() {
    return claimedFolder.empty() || locksStandAt(claimedFolder);
}

const std::string& claimTrouble() {
    return trouble;
}

}  // namespace platform
