#include "platform/replace_file.h"

#include <windows.h>

#include <algorithm>
#include "platform/windows/wide_path.h"

namespace platform {

// "<file>.tmp" written and flushed to the disk, then moved over the file in one step
// (MoveFileEx with REPLACE_EXISTING), so a crash or a full disk leaves the old contents or
// the new ones.
bool replaceFileContents(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    DeleteFileW(widePath(temporary).c_str());
    const HANDLE file = CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (size_t done = 0; done < bytes.size() && ok;) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
            ok = false;
        } else {
            done += wrote;
        }
    }
    if (ok && !FlushFileBuffers(file)) ok = false;
    if (!CloseHandle(file)) ok = false;
    if (ok && !MoveFileExW(widePath(temporary).c_str(), widePath(path).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
    }
    if (!ok) DeleteFileW(widePath(temporary).c_str());
    return ok;
}

// A new file inherits its folder's access list, which the user's own data folder keeps to the
// user: there are no permission bits to narrow.
bool replacePrivateFileContents(const std::string& path, const std::string& bytes) {
    return replaceFileContents(path, bytes);
}

}  // namespace platform
