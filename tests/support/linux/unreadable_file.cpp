#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/linux/permission_bits.h"

namespace qxtest {

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    mode_ = status.st_mode & 07777;
    EXPECT_EQ(chmod(path.c_str(), 0), 0) << path;
    hold_ = std::make_shared<KeepToPermissionBits>();
}

UnreadableFile::~UnreadableFile() {
    hold_.reset();
    chmod(path_.c_str(), mode_);
}

}  // namespace qxtest
