#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Close-on-exec: an emulator the launcher starts must not keep the lock after it.
int heldLock = -1;

}  // namespace

InstanceLock lockInstance(const std::string& lockFile) {
    if (heldLock >= 0) return InstanceLock::taken;
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return InstanceLock::unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? InstanceLock::heldElsewhere : InstanceLock::unavailable;
    }
    const std::string id = std::to_string(getpid());
    if (ftruncate(fd, 0) != 0 || pwrite(fd, id.data(), id.size(), 0) < 0) {
        // The lock holds without the id; only the bringing forward needs it.
    }
    heldLock = fd;
    return InstanceLock::taken;
}

void releaseInstanceLock() {
    if (heldLock < 0) return;
    close(heldLock);
    heldLock = -1;
}

// The message alone: raising another client's window would need the X server's help.
bool bringInstanceForward(const std::string&) {
    return false;
}

}  // namespace platform
