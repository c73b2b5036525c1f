#include "platform/file_shims.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <string>

#include "platform/data_folder_reach.h"
#include "platform/path_mapping.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

std::wstring wideLocal(const char* path) {
    return widePath(mapPath(path));
}

// A file of the file system, not a device (CON, NUL, COM1...) nor a pipe.
bool isDiskFile(FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension: in a plain path Windows takes them
// for devices in every folder.
bool isDeviceName(const std::wstring& path) {
    if (path.compare(0, 4, L"\\\\?\\") == 0) return false;
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.pop_back();
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL") return true;
    return name.size() == 4 &&
           (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
           name[3] >= L'1' && name[3] <= L'9';
}

// A new file of ours alone, write-only; whatever lay at the name goes first.
int createExclusive(const std::wstring& path, int kind) {
    DeleteFileW(path.c_str());
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT | kind,
                  _S_IREAD | _S_IWRITE);
}

}  // namespace

// "N": the handle is not inherited by launched emulators. The C runtime says EACCES for a file
// that another program (an antivirus, a sync client) holds open without sharing it, as it does
// for a file the user may not read; EBUSY tells the two apart.
FILE* openFile(const char* path, const char* mode) {
    if (std::strpbrk(mode, "wa+") && dataFolderRefusesWrite(path)) return nullptr;
    const std::wstring notInherited = wideText(std::string(mode) + "N");
    FILE* file = _wfopen(wideLocal(path).c_str(), notInherited.c_str());
    if (!file) {
        const DWORD error = GetLastError();
        const int refused = errno;
        noteRefusedPath(mapPath(path), error);
        errno = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? EBUSY : refused;
    }
    return file;
}

namespace {

enum class EntryKind { unknown, file, folder, other };

// What is at the path, told by a handle that reads nothing: Windows and Wine open a pipe or a
// device for it without waiting, and Wine gives a FIFO of the machine underneath, or a link to
// one of its devices, no attributes at all. Unknown when nothing could be opened there.
EntryKind entryKind(const std::wstring& path) {
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return EntryKind::unknown;
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION information;
    const bool folder = GetFileInformationByHandle(handle, &information) &&
                        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) return EntryKind::other;
    return folder ? EntryKind::folder : EntryKind::file;
}

// A device name (CON, NUL, COM1...) is refused before anything opens it, and a pipe or a device
// under another name once a handle that reads nothing has told what it is; a file that turned
// into one since is closed again at once, unread. errno: ENXIO.
FILE* openWithoutWaiting(const char* path, bool folderToo) {
    const std::wstring local = wideLocal(path);
    const EntryKind kind = isDeviceName(local) ? EntryKind::other : entryKind(local);
    if (kind == EntryKind::other) {
        errno = ENXIO;
        return nullptr;
    }
    if (kind == EntryKind::folder && !folderToo) {
        errno = EISDIR;
        return nullptr;
    }
    FILE* file = openFile(path, "rb");
    if (file && !isDiskFile(file)) {
        std::fclose(file);
        errno = ENXIO;
        return nullptr;
    }
    return file;
}

}  // namespace

FILE* openRegularFile(const char* path) {
    return openWithoutWaiting(path, false);
}

FILE* openFileToRead(const char* path) {
    return openWithoutWaiting(path, true);
}

// Windows keeps a file private through the user's profile folder's access rights; the file is
// still made new, so that nothing placed at its name is written through.
FILE* openPrivateFile(const char* path, const char* mode) {
    return openNewFile(path, mode, 0600);
}

void makeFilePrivate(FILE*) {}

// Links and junctions are both reparse points.
bool isSymbolicLink(const char* path) {
    const DWORD attributes = GetFileAttributesW(wideLocal(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The permission bits have no Windows meaning beyond read-only; the profile folder's access
// rights keep the file private.
FILE* openNewFile(const char* path, const char* mode, unsigned) {
    if (dataFolderRefusesWrite(path)) return nullptr;
    const int kind = std::strchr(mode, 'b') ? _O_BINARY : _O_TEXT;
    const int fd = createExclusive(wideLocal(path), kind);
    if (fd < 0) return nullptr;
    FILE* file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

int openNewDescriptor(const char* path, unsigned) {
    if (dataFolderRefusesWrite(path)) return -1;
    return createExclusive(wideLocal(path), _O_BINARY);
}

// The attributes the folder listing keeps, so a path of any length can be asked about. A
// device name reports as neither a file nor a folder.
int statPath(const char* path, FileStat* status) {
    const std::wstring local = wideLocal(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(local.c_str(), GetFileExInfoStandard, &data)) {
        noteRefusedPath(mapPath(path), GetLastError());
        return -1;
    }
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool device = !folder && isDeviceName(local);
    status->isDir = folder;
    status->isFile = !folder && !device;
    status->size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // FILETIME counts 100 ns steps from 1601.
    const uint64_t stamp = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
    status->mtime = static_cast<int64_t>(stamp / 10000000ULL) - 11644473600LL;
    const bool readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status->mode = (readOnly ? 0444 : 0666) | (folder ? 0111 : 0);
    return 0;
}

int makeDir(const char* path, unsigned) {
    if (dataFolderRefusesWrite(path)) return -1;
    if (CreateDirectoryW(wideLocal(path).c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    errno = error == ERROR_ALREADY_EXISTS ? EEXIST : errnoOfWrite(error, mapPath(path));
    return -1;
}

DIR* openDir(const char* path) {
    return opendir(mapPath(path).c_str());
}

// A file, or an empty folder, as remove() does on POSIX.
int removePath(const char* path) {
    if (dataFolderRefusesWrite(path)) return -1;
    const std::wstring local = wideLocal(path);
    const DWORD attributes = GetFileAttributesW(local.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(local.c_str())
                                                                 : DeleteFileW(local.c_str());
    if (removed) forgetFoundThisRun(path);
    return removed ? 0 : -1;
}

// Windows' rename() refuses an existing target; MoveFileEx replaces it in one step, so a move
// that fails keeps the old target.
int renamePath(const char* source, const char* target) {
    if (dataFolderRefusesWrite(source) || dataFolderRefusesWrite(target)) return -1;
    if (MoveFileExW(wideLocal(source).c_str(), wideLocal(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        forgetFoundThisRun(source);
        return 0;
    }
    errno = errnoOfWrite(GetLastError(), mapPath(target));
    return -1;
}

// Windows runs a program by its name; there are no permission bits to give.
int makeExecutable(const char* path) {
    FileStat status;
    return statPath(path, &status) == 0 && status.isFile ? 0 : -1;
}

}  // namespace platform
