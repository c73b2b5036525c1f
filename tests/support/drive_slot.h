#pragma once
// A place where a test plugs in a folder of its own and pulls it out again, as a drive is
// plugged in and pulled while the program runs. Linux: a bind mount on a path of the test's, in a
// private mount namespace of the calling thread (which the programs it starts afterwards share);
// pulled with a lazy unmount, which leaves the empty mount point at the path, as a stick pulled
// from its mount point does. Windows under Wine: a drive letter of the test's own, Wine's
// dosdevices link pointed at the folder; pulled, the letter is gone.
#include <string>

#if defined(__linux__)
#include "tests/support/linux/private_mount_namespace.h"
#endif

namespace qxtest {

class DriveSlot {
public:
    // Linux: the folder `mountPoint` is made and what is plugged is mounted on it. Windows: the
    // slot is a drive letter, and `mountPoint` is not used.
    explicit DriveSlot(const std::string& mountPoint);
    // Pulls what is plugged.
    ~DriveSlot();
    DriveSlot(const DriveSlot&) = delete;
    DriveSlot& operator=(const DriveSlot&) = delete;

    // Folders may be plugged; else why() says what is missing.
    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // Where a plugged folder shows: the mount point, or the drive ("Q:").
    const std::string& path() const { return path_; }
    // Shows `folder` at path(), what was plugged before pulled first; false, with why(), when
    // it can't.
    bool plug(const std::string& folder);
    // Takes the plugged folder away; false, with why(), when it can't.
    bool pull();

private:
#if defined(__linux__)
    PrivateMountNamespace mounts_;
#endif
#if defined(_WIN32)
    void* claim_ = nullptr;  // the handle that holds the letter for this slot
    std::string link_;       // the letter's link in Wine's dosdevices
    std::string target_;     // the plugged folder, as the machine underneath names it
#endif
    std::string path_;
    std::string why_;
    bool plugged_ = false;
};

}  // namespace qxtest
