#pragma once
// A mount namespace of the calling thread's own, which the programs it starts share, with every
// mount in it private: what the test mounts there reaches no other namespace. The thread stays
// in it; the test undoes its own mounts. (Going back with setns() would put a chrooted thread's
// root at the root of the namespace, out of the chroot.)
#include <string>

namespace qxtest {

class PrivateMountNamespace {
public:
    PrivateMountNamespace();
    PrivateMountNamespace(const PrivateMountNamespace&) = delete;
    PrivateMountNamespace& operator=(const PrivateMountNamespace&) = delete;

    // Mounts may be made.
    bool ready() const { return ready_; }
    // The kernel gives this thread no mount namespace at all (a user without CAP_SYS_ADMIN, an
    // unprivileged container): the one place where a test that needs one skips.
    bool refused() const { return refused_; }
    // What went wrong, with the system's reason, when not ready().
    const std::string& why() const { return why_; }

private:
    bool ready_ = false;
    bool refused_ = false;
    std::string why_;
};

}  // namespace qxtest
