#include "platform/windows/error_numbers.h"

#include <cerrno>

#include "platform/windows/wide_path.h"

namespace platform {

int errnoOfWrite(DWORD error, const std::string& target) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED: {
            const DWORD attributes = GetFileAttributesW(widePath(target).c_str());
            const bool folder = attributes != INVALID_FILE_ATTRIBUTES &&
                                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            return folder ? EISDIR : EACCES;
        }
        default:
            return EIO;
    }
}

}  // namespace platform
