#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/path_mapping.h"

namespace platform {

int renamePathNoReplace(const char* source, const char* target) {
    const std::string from = mapPath(source);
    const std::string to = mapPath(target);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // link() fails with EEXIST as well, so the target is never replaced on this path either.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno != EPERM) return -1;
        // Folders (and files on file systems without hard links) can't be linked: take the
        // name only while it is free.
        struct stat status;
        if (lstat(to.c_str(), &status) == 0) {
            errno = EEXIST;
            return -1;
        }
        return rename(from.c_str(), to.c_str());
    }
    if (unlink(from.c_str()) != 0) {
        const int saved = errno;
        unlink(to.c_str());
        errno = saved;
        return -1;
    }
    return 0;
}

}  // namespace platform
