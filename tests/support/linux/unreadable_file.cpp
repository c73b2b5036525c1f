/*
 * Makes a file unreadable by clearing its permission bits and holding a KeepToPermissionBits until
 * release() puts the saved mode back.
 */
#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/linux/permission_bits.h"

namespace qxtest {

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        ADD_FAILURE() << path << " isn't there";
        return;
    }
    mode_ = status.st_mode & 07777;
    if (chmod(path.c_str(), 0) != 0) {
        ADD_FAILURE() << path << ": its permission bits can't be cleared";
        return;
    }
    held_ = true;
    hold_ = std::make_shared<KeepToPermissionBits>();
}

void UnreadableFile::release() {
    // A second call, or one after a failed constructor, changes nothing: held_ is set only once
    // the bits are cleared.
    if (!held_) return;
    hold_.reset();
    chmod(path_.c_str(), mode_);
    held_ = false;
}

}  // namespace qxtest
