#pragma once
// For the length of a scope, this thread and the programs it starts keep to permission bits as
// an unprivileged user does, though the tests run as root: root's overrides of the bits leave
// the thread's effective capabilities, and the programs it starts get no capabilities at all.
// The thread still owns the files it made. Without root the bits hold anyway and nothing
// changes.
namespace qxtest {

class KeepToPermissionBits {
public:
    KeepToPermissionBits();
    ~KeepToPermissionBits();
    KeepToPermissionBits(const KeepToPermissionBits&) = delete;
    KeepToPermissionBits& operator=(const KeepToPermissionBits&) = delete;

private:
    bool dropped_ = false;
};

}  // namespace qxtest
