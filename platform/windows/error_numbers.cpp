#include "platform/windows/error_numbers.h"

#include <cerrno>

#include "platform/windows/wide_path.h"

namespace platform {

// A move over a file that another program holds open without sharing its deletion is refused
// as access denied, as one the user may not make is: opening the file for deletion, while
// sharing everything, fails with a sharing violation only in the first case.
bool isHeldByAnotherProgram(const std::string& target) {
    const HANDLE file = CreateFileW(widePath(target).c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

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
            if (folder) return EISDIR;
            return isHeldByAnotherProgram(target) ? EBUSY : EACCES;
        }
        default:
            return EIO;
    }
}

int errnoOfRead(DWORD error) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}

}  // namespace platform
