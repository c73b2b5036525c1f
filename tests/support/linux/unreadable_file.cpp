#include "tests/support/unreadable_file.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace qxtest {

namespace {

// What lets root read and search whatever the permission bits say.
constexpr uint32_t kPermissionOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Capabilities belong to a thread: the test's own file calls lose them, its children keep theirs.
bool overridePermissions(bool allowed) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    if (allowed)
        data[0].effective |= kPermissionOverrides & data[0].permitted;
    else
        data[0].effective &= ~kPermissionOverrides;
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return;
    mode_ = status.st_mode & 07777;
    if (chmod(path.c_str(), 0) != 0) return;
    held_ = true;
    if (!overridePermissions(false)) release();
}

void UnreadableFile::release() {
    if (!held_) return;
    overridePermissions(true);
    chmod(path_.c_str(), mode_);
    held_ = false;
}

}  // namespace qxtest
