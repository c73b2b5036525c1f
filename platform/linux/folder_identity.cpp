/*
 * Identifies a folder by device and inode, following links; a missing path or a non-folder gives
 * {}.
 */
#include "platform/folder_identity.h"

#include <sys/stat.h>

namespace platform {

FolderIdentity folderIdentity(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
    return {true, static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace platform
