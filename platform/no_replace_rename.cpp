#include "platform/no_replace_rename.h"

#include <fcntl.h>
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
    // link() fails with EEXIST as well, so the target is never replaced on this path either;
    // a file system that has neither (vfat without the flag) refuses the rename.
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    if (unlink(from.c_str()) != 0) {
        const int saved = errno;
        unlink(to.c_str());
        errno = saved;
        return -1;
    }
    return 0;
}

}  // namespace platform
