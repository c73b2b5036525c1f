#include "platform/trash.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// Removable drives, network shares, CD drives and RAM disks keep no Recycle Bin: the shell
// would delete from them for good.
bool volumeHasRecycleBin(const std::wstring& path) {
    std::wstring volume(path.size() + 2, L'\0');
    if (!GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
        return false;
    }
    volume.resize(wcslen(volume.c_str()));
    return GetDriveTypeW(volume.c_str()) == DRIVE_FIXED;
}

}  // namespace

// The Recycle Bin through the shell's file operation, silently and with undo allowed; false,
// with the item left where it was, when the shell did not move it. On a drive without a Recycle
// Bin the shell would delete the item for good without a word (or, asked to warn first, stop
// on a question that a controller can't answer): such a drive is refused up front.
bool moveToTrash(const std::string& path) {
    std::wstring from = widePath(path);
    if (from.empty() || !volumeHasRecycleBin(from)) return false;
    // The shell takes no long form; a long path goes as the plain full path, which Windows may
    // still refuse.
    const bool longForm = from.compare(0, 4, L"\\\\?\\") == 0;
    if (longForm) from = wideText(withoutLongPrefix(from));
    from.push_back(L'\0');  // the list of names ends with two NULs
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    const int result = SHFileOperationW(&operation);
    if (result != 0 && longForm) noteRefusedPath(path, ERROR_FILENAME_EXCED_RANGE);
    if (result != 0 || operation.fAnyOperationsAborted) return false;
    return GetFileAttributesW(widePath(path).c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The Recycle Bin is the shell's own: there is no folder of ours to name.
std::string homeTrashFolder() {
    return "";
}

}  // namespace platform
