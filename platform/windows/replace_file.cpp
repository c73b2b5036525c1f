#include "platform/replace_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/data_folder_reach.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The failure as errno tells it on Linux, so that callers can word it by its cause.
bool failed(const std::string& temporary, const std::string& target, DWORD error) {
    DeleteFileW(widePath(temporary).c_str());
    errno = errnoOfWrite(error, target);
    return false;
}

}  // namespace

// "<file>.tmp" written and flushed to the disk, then moved over the file in one step
// (MoveFileEx with REPLACE_EXISTING), so a crash or a full disk leaves the old contents or
// the new ones.
bool replaceFileContents(const std::string& path, const std::string& bytes) {
    if (dataFolderRefusesWrite(path)) return false;
    const std::string temporary = path + ".tmp";
    DeleteFileW(widePath(temporary).c_str());
    const HANDLE file = CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed(temporary, path, GetLastError());
    DWORD error = ERROR_SUCCESS;
    for (size_t done = 0; done < bytes.size() && error == ERROR_SUCCESS;) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
            error =
                wrote == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
        } else {
            done += wrote;
        }
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
    if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(widePath(temporary).c_str(), widePath(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) return failed(temporary, path, error);
    return true;
}

// A new file inherits its folder's access list, which the user's own data folder keeps to the
// user: there are no permission bits to narrow.
bool replacePrivateFileContents(const std::string& path, const std::string& bytes) {
    return replaceFileContents(path, bytes);
}

}  // namespace platform
