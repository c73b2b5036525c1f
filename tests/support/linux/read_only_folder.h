#pragma once
// A folder mounted read-only for the length of a scope, as a data folder on a read-only medium
// is: every write below it fails with EROFS, root's or not. The mount lives in a mount
// namespace of the calling thread's own, which the threads it starts afterwards share; the
// rest of the machine never sees it.
#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace qxtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
        mounted_ =
            unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() { umount2(folder_.c_str(), MNT_DETACH); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace qxtest
