#include "tests/support/linux/permission_bits.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qxtest {

namespace {

bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// Root reads, writes and changes modes past the permission bits through these.
constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// NOROOT keeps the programs the thread starts from being given every capability, as programs
// started by root are; the thread keeps CAP_SETPCAP to take it back.
bool useOverrides(bool use) {
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) return false;
    for (const int capability : kOverrides) {
        const unsigned bit = 1u << (capability % 32);
        unsigned& effective = data[capability / 32].effective;
        effective = use ? effective | bit : effective & ~bit;
    }
    if (!use && prctl(PR_SET_SECUREBITS, SECBIT_NOROOT) != 0) return false;
    if (!capabilities(data, true)) return false;
    return !use || prctl(PR_SET_SECUREBITS, 0) == 0;
}

}  // namespace

KeepToPermissionBits::KeepToPermissionBits() {
    if (geteuid() != 0) return;
    dropped_ = useOverrides(false);
    EXPECT_TRUE(dropped_) << "root's overrides of the permission bits could not be dropped";
}

KeepToPermissionBits::~KeepToPermissionBits() {
    if (dropped_) {
        EXPECT_TRUE(useOverrides(true));
    }
}

}  // namespace qxtest
