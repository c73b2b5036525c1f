#include "tests/support/linux/private_mount_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qxtest {

namespace {

std::string failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The namespace's mounts made private from the namespace's own root, for a thread whose `/` is
// a folder on one of them rather than a mount (a chroot). The thread steps out to that root
// (setns() into its own namespace puts it there) and back to the folder it left.
std::string makePrivateFromTheNamespaceRoot() {
    const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int own = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    std::string why;
    if (root < 0 || cwd < 0 || own < 0) {
        why = failed("the thread's root, folder or mount namespace could not be opened");
    } else if (setns(own, CLONE_NEWNS) != 0) {
        why = failed("the root of the mount namespace could not be reached (setns)");
    } else {
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = failed("the mount namespace could not be made private");
        }
        // Anything the test did out here would act on the wrong files.
        if (fchdir(root) != 0 || chroot(".") != 0 || fchdir(cwd) != 0) {
            std::perror("the thread could not go back into its chroot");
            std::abort();
        }
    }
    for (const int fd : {root, cwd, own}) {
        if (fd >= 0) close(fd);
    }
    return why;
}

}  // namespace

PrivateMountNamespace::PrivateMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        refused_ = true;
        why_ = failed("no mount namespace of its own for this thread (unshare)");
        return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        ready_ = true;
        return;
    }
    // EINVAL: `/` isn't a mount point, as in a chroot.
    why_ = errno == EINVAL ? makePrivateFromTheNamespaceRoot()
                           : failed("the mount namespace could not be made private");
    ready_ = why_.empty();
}

}  // namespace qxtest
