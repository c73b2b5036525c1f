/*
 * Makes a folder read-only by binding it onto itself and remounting that bind, so the underlying
 * mount keeps its own flags.
 */
#include "tests/support/linux/read_only_folder.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace qxtest {

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder, const std::string& writable)
    : folder_(folder), writable_(writable) {
    if (!mounts_.ready()) {
        why_ = mounts_.why();
        return;
    }
    bound_ = mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    // This bind is a separate mount, which the read-only remount of the outer folder doesn't
    // touch.
    writableBound_ = bound_ && !writable.empty() &&
                     mount(writable.c_str(), writable.c_str(), nullptr, MS_BIND, nullptr) == 0;
    const bool sound = bound_ && (writable.empty() || writableBound_);
    if (!sound ||
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        why_ = std::string("a read-only mount could not be made here: ") + std::strerror(errno);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // The inner mount goes first, while its path still leads to it.
    if (writableBound_) umount2(writable_.c_str(), MNT_DETACH);
    if (bound_) umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace qxtest
