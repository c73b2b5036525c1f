#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Close-on-exec: an emulator the launcher starts must not keep the locks after it.
int heldLock = -1;
int heldFolderLock = -1;

// flock on the open file: the lock a process holds, whoever owns the file or may write it.
InstanceLock lockOpenFile(int fd, int& error) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::taken;
    error = errno;
    close(fd);
    return error == EWOULDBLOCK ? InstanceLock::heldElsewhere : InstanceLock::unavailable;
}

}  // namespace

InstanceLock lockConfigFolder(const std::string& configFolder, int& error) {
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
    for (int* held : {&heldLock, &heldFolderLock}) {
        if (*held < 0) continue;
        close(*held);
        *held = -1;
    }
}

// The message alone: raising another client's window would need the X server's help.
bool bringInstanceForward(const std::string&) {
    return false;
}

}  // namespace platform
