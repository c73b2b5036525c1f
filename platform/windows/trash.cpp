#include "platform/trash.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

const wchar_t* const kRecyclePolicyKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const wchar_t* const kVolumeBinsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume\\";

bool registryFlagSet(HKEY root, const std::wstring& key, const wchar_t* value) {
    DWORD data = 0;
    DWORD size = sizeof data;
    return RegGetValueW(root, key.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) ==
               ERROR_SUCCESS &&
           data != 0;
}

// "{...}" of the volume that a mount point ("C:\") leads to ("\\?\Volume{...}\"), or "".
std::wstring volumeGuid(const std::wstring& mountPoint) {
    wchar_t name[64] = {};
    if (!GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), name, 64)) return L"";
    const std::wstring text = name;
    const size_t open = text.find(L'{');
    const size_t close = text.find(L'}', open);
    if (open == std::wstring::npos || close == std::wstring::npos) return L"";
    return text.substr(open, close - open + 1);
}

// The user turns a drive's Recycle Bin off in its properties (NukeOnDelete in the volume's
// BitBucket key), and a policy turns every drive's off (NoRecycleFiles); the shell then deletes
// for good.
bool recycleBinTurnedOff(const std::wstring& guid) {
    if (registryFlagSet(HKEY_CURRENT_USER, kRecyclePolicyKey, L"NoRecycleFiles") ||
        registryFlagSet(HKEY_LOCAL_MACHINE, kRecyclePolicyKey, L"NoRecycleFiles")) {
        return true;
    }
    return !guid.empty() &&
           registryFlagSet(HKEY_CURRENT_USER, kVolumeBinsKey + guid, L"NukeOnDelete");
}

// The bytes of a file, or the sum of the files below a folder. A link counts as nothing and is
// not entered: the shell moves the link, not what it leads to.
long long itemBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return 0;
    }
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    std::vector<FolderEntry> entries;
    listFolderEntries(path, entries, false);
    long long total = 0;
    for (const FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::Folder || entry.kind == EntryKind::File) {
            total += itemBytes(path + "\\" + entry.name);
        }
    }
    return total;
}

// The shell deletes an item larger than the volume's Recycle Bin limit (MaxCapacity, in
// megabytes) for good.
bool tooLargeForRecycleBin(const std::wstring& guid, const std::string& path) {
    DWORD megabytes = 0;
    DWORD size = sizeof megabytes;
    // Without MaxCapacity Windows applies its own default limit, which is not read: no refusal.
    if (guid.empty() ||
        RegGetValueW(HKEY_CURRENT_USER, (kVolumeBinsKey + guid).c_str(), L"MaxCapacity",
                     RRF_RT_REG_DWORD, nullptr, &megabytes, &size) != ERROR_SUCCESS) {
        return false;
    }
    return itemBytes(path) > static_cast<long long>(megabytes) * 1024 * 1024;
}

// The root of the volume that holds the item ("C:\"), or "" when Windows names none.
std::wstring volumeOf(const std::wstring& widened) {
    std::wstring volume(widened.size() + 2, L'\0');
    if (!GetVolumePathNameW(widened.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
        return L"";
    }
    volume.resize(wcslen(volume.c_str()));
    return volume;
}

// Removable drives, network shares, CD drives and RAM disks keep no Recycle Bin: the shell
// would delete from them for good. Nor does a fixed drive whose Recycle Bin is turned off.
// The volume of a long path comes in the long form too ("\\?\C:\"); its mount point is the
// plain one, which the volume's settings are kept under.
bool volumeHasRecycleBin(const std::wstring& volume, std::wstring& guid) {
    if (GetDriveTypeW(volume.c_str()) != DRIVE_FIXED) return false;
    guid = volumeGuid(wideText(withoutLongPrefix(volume)));
    return !recycleBinTurnedOff(guid);
}

// Such a drive, and one whose Recycle Bin is too small for the item, can't take it.
bool recycleBinTakes(const std::string& path, const std::wstring& widened) {
    const std::wstring volume = volumeOf(widened);
    std::wstring guid;
    return !volume.empty() && volumeHasRecycleBin(volume, guid) &&
           !tooLargeForRecycleBin(guid, path);
}

}  // namespace

// The Recycle Bin through the shell's file operation, silently and with undo allowed; false,
// with the item left where it was, when the shell did not move it. On a drive without a Recycle
// Bin, whose Recycle Bin is turned off or too small for the item, the shell would delete the
// item for good without a word (or, asked to warn first, stop on a question that a controller
// can't answer): such a move is refused up front.
bool moveToTrash(const std::string& path) {
    std::wstring from = widePath(path);
    if (from.empty() || !recycleBinTakes(path, from)) return false;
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

bool driveHasTrash(const std::string& path) {
    const std::wstring widened = widePath(path);
    const std::wstring volume = widened.empty() ? L"" : volumeOf(widened);
    std::wstring guid;
    return volume.empty() || volumeHasRecycleBin(volume, guid);
}

// The Recycle Bin is the shell's own: there is no folder of ours to name.
std::string homeTrashFolder() {
    return "";
}

}  // namespace platform
