#include "platform/folder_identity.h"

#include <windows.h>

#include "platform/windows/wide_path.h"

namespace platform {

// A handle that reads nothing, opened for the folder's information alone; a drive given as its
// letter ("R:") is its root.
FolderIdentity folderIdentity(const std::string& path) {
    std::string folder = path;
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    const HANDLE handle = CreateFileW(widePath(folder).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION information;
    const bool read = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!read || !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return {true, information.dwVolumeSerialNumber,
            (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace platform
