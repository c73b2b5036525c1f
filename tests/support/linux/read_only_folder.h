#pragma once
// A folder mounted read-only for the length of a scope, as a data folder on a read-only medium
// is: every write below it fails with EROFS, root's or not. One folder below it may stay
// writable. The mounts live in a private mount namespace of the calling thread's own, which the
// threads and programs it starts afterwards share; the rest of the machine never sees them.
#include <string>

#include "tests/support/linux/private_mount_namespace.h"

namespace qxtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder, const std::string& writable = "");
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool mounted() const { return why_.empty(); }
    // The kernel gives this thread no mount namespace at all: the one case a test skips.
    bool refused() const { return mounts_.refused(); }
    // What went wrong, with the system's reason, when not mounted().
    const std::string& why() const { return why_; }

private:
    PrivateMountNamespace mounts_;
    std::string folder_;
    std::string writable_;
    std::string why_;
    bool bound_ = false;
    bool writableBound_ = false;
};

}  // namespace qxtest
