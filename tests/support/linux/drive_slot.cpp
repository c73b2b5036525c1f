/*
 * Plugs a folder in by bind-mounting it on the slot's path and pulls it by unmounting. plugged_
 * tells whether a mount is there to undo, so pulling an empty slot succeeds.
 */
#include "tests/support/drive_slot.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qxtest {

DriveSlot::DriveSlot(const std::string& mountPoint) : path_(mountPoint) {
    std::filesystem::create_directories(mountPoint);
    if (!mounts_.ready()) why_ = mounts_.why();
}

DriveSlot::~DriveSlot() {
    pull();
}

bool DriveSlot::plug(const std::string& folder) {
    if (!ready() || !pull()) return false;
    if (mount(folder.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        // Setting why_ also makes ready() false, so later plugs are refused.
        why_ = "the folder could not be bound on " + path_ + ": " + std::strerror(errno);
        return false;
    }
    plugged_ = true;
    return true;
}

bool DriveSlot::pull() {
    if (!plugged_) return true;
    // Detaching works even while files below the path are open.
    if (umount2(path_.c_str(), MNT_DETACH) != 0) {
        why_ = "the folder could not be taken off " + path_ + ": " + std::strerror(errno);
        return false;
    }
    plugged_ = false;
    return true;
}

}  // namespace qxtest
