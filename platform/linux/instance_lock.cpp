#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform {

namespace {

// Close-on-exec: an emulator the launcher starts must not keep the locks after it.
int heldLock = -1;
int heldFolderLock = -1;
// The looks at the data folder compare the held files from workers too, while the UI thread
// may take the locks again.
std::mutex heldMutex;

// flock on the open file: the lock a process holds, whoever owns the file or may write it.
InstanceLock lockOpenFile(int fd, int& error) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::taken;
    error = errno;
    close(fd);
    return error == EWOULDBLOCK ? InstanceLock::heldElsewhere : InstanceLock::unavailable;
}

// The open file is the one at the path (a link at the lock file's path not followed).
bool isFileAt(int fd, const std::string& path, bool followLink) {
    struct stat held;
    struct stat there;
    if (fstat(fd, &held) != 0) return false;
    if ((followLink ? stat(path.c_str(), &there) : lstat(path.c_str(), &there)) != 0) return false;
    return held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

}  // namespace

InstanceLock lockConfigFolder(const std::string& configFolder, int& error) {
    const std::lock_guard<std::mutex> hold(heldMutex);
    if (heldFolderLock >= 0) return InstanceLock::taken;
    // Read-only: a folder the user may only read, or on a read-only disk, is locked as well.
    const int fd = open(configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return InstanceLock::unavailable;
    }
    const InstanceLock lock = lockOpenFile(fd, error);
    if (lock == InstanceLock::taken) heldFolderLock = fd;
    return lock;
}

InstanceLock lockInstance(const std::string& lockFile, int& error) {
    const std::lock_guard<std::mutex> hold(heldMutex);
    if (heldLock >= 0) return InstanceLock::taken;
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = errno;
        return InstanceLock::unavailable;
    }
    const InstanceLock lock = lockOpenFile(fd, error);
    if (lock != InstanceLock::taken) return lock;
    const std::string id = std::to_string(getpid());
    if (ftruncate(fd, 0) != 0 || pwrite(fd, id.data(), id.size(), 0) < 0) {
        // The lock holds without the id; only the bringing forward needs it.
    }
    heldLock = fd;
    return InstanceLock::taken;
}

void releaseInstanceLock() {
    const std::lock_guard<std::mutex> hold(heldMutex);
    for (int* held : {&heldLock, &heldFolderLock}) {
        if (*held < 0) continue;
        close(*held);
        *held = -1;
    }
}

bool locksStandAt(const std::string& configFolder) {
    const std::lock_guard<std::mutex> hold(heldMutex);
    if (heldFolderLock >= 0 && !isFileAt(heldFolderLock, configFolder, true)) return false;
    return heldLock < 0 || isFileAt(heldLock, instanceLockPath(configFolder), false);
}

// The message alone: raising another client's window would need the X server's help.
bool bringInstanceForward(const std::string&) {
    return false;
}

}  // namespace platform
