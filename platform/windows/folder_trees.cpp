#include "platform/folder_trees.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/data_folder_reach.h"
#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
#include "platform/ticks.h"
#include "platform/trash.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(widePath(path).c_str());
}

bool isFolder(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// CreateDirectory that accepts an existing folder.
bool ensureFolder(const std::string& path) {
    return CreateDirectoryW(widePath(path).c_str(), nullptr) || isFolder(path);
}

// One tree copy: over the target or beside what it keeps (`replace`), an emulator's folder
// carried into its new version (`carry`: copyTreeCarry, its links and its folders' attributes
// along), and the first step that failed.
struct TreeCopy {
    bool replace = false;
    bool carry = false;
    TreeFailure* failure = nullptr;

    // Keeps the first refused step, worded by Windows' error; false, for the caller to return.
    bool failed(const std::string& path, bool reading, DWORD error) const {
        if (failure && failure->error == 0) {
            *failure = {path, reading, reading ? errnoOfRead(error) : errnoOfWrite(error, path)};
        }
        return false;
    }

    // A failed CopyFile says nothing of which side refused: the source is opened to tell.
    bool copyFailed(const std::string& source, const std::string& temporary) const {
        const DWORD error = GetLastError();
        const HANDLE in = CreateFileW(widePath(source).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (in == INVALID_HANDLE_VALUE) return failed(source, true, GetLastError());
        CloseHandle(in);
        return failed(temporary, false, error);
    }

    // Copies one file through a temporary name, so a half-copied file never sits under the
    // real name; without `replace` an existing target is kept.
    bool copyFile(const std::string& source, const std::string& target) const {
        if (!replace && attributesOf(target) != INVALID_FILE_ATTRIBUTES) return false;
        const std::string temporary = target + ".qxtmp";
        DeleteFileW(widePath(temporary).c_str());
        if (!CopyFileW(widePath(source).c_str(), widePath(temporary).c_str(), TRUE)) {
            return copyFailed(source, temporary);
        }
        const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
        if (MoveFileExW(widePath(temporary).c_str(), widePath(target).c_str(), flags)) return true;
        failed(target, false, GetLastError());
        DeleteFileW(widePath(temporary).c_str());
        return false;
    }

    bool copyReparsePoint(const std::string& source, const std::string& target) const;
    bool copyFolder(const std::string& source, const std::string& target, bool top) const;
};

// A link or junction made again under the target's name from the source's own reparse data,
// never followed. Setting a symbolic link's data takes the right to make links: without it the
// copy fails rather than pass the link over.
bool TreeCopy::copyReparsePoint(const std::string& source, const std::string& target) const {
    const DWORD attributes = attributesOf(source);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed(source, true, GetLastError());
    const DWORD openFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    HANDLE in = CreateFileW(widePath(source).c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                            OPEN_EXISTING, openFlags, nullptr);
    if (in == INVALID_HANDLE_VALUE) return failed(source, true, GetLastError());
    const bool read = DeviceIoControl(in, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &size, nullptr);
    const DWORD readError = GetLastError();
    CloseHandle(in);
    if (!read) return failed(source, true, readError);
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::wstring to = widePath(target);
    if (folder) {
        if (!CreateDirectoryW(to.c_str(), nullptr)) return failed(target, false, GetLastError());
    } else {
        HANDLE made = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE) return failed(target, false, GetLastError());
        CloseHandle(made);
    }
    HANDLE out =
        CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, openFlags, nullptr);
    DWORD unused = 0;
    const bool written =
        out != INVALID_HANDLE_VALUE && DeviceIoControl(out, FSCTL_SET_REPARSE_POINT, data.data(),
                                                       size, nullptr, 0, &unused, nullptr);
    const DWORD writeError = GetLastError();
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (written) return true;
    failed(target, false, writeError);
    if (folder) {
        RemoveDirectoryW(to.c_str());
    } else {
        DeleteFileW(to.c_str());
    }
    return false;
}

bool isReparsePoint(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The attributes a carried folder keeps: what the user set on it, not what the system keeps.
const DWORD kUserFolderAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool TreeCopy::copyFolder(const std::string& source, const std::string& target, bool top) const {
    // A link in the target being replaced (the user's, carried) stays as it is: nothing is
    // written through it.
    if (replace && !top && isReparsePoint(target)) return true;
    bool created = ensureFolder(target);
    if (!created) {
        const bool taken = attributesOf(target) != INVALID_FILE_ATTRIBUTES;
        if (taken && failure && failure->error == 0) *failure = {target, false, ENOTDIR};
        if (!taken) failed(target, false, GetLastError());
    }
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(source, entries, top)) return failed(source, true, GetLastError());
    bool ok = created;
    for (const FolderEntry& entry : entries) {
        const std::string from = source + "\\" + entry.name;
        const std::string to = target + "\\" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            ok = copyFolder(from, to, false) && ok;
        } else if (entry.kind == EntryKind::File) {
            if (!(replace && isReparsePoint(to))) ok = copyFile(from, to) && ok;
        } else if (entry.kind == EntryKind::Link && carry) {
            ok = copyReparsePoint(from, to) && ok;
        }
        // Other links are skipped: a copy never pulls in what lies outside the tree.
    }
    if (carry && created) {
        const DWORD attributes = attributesOf(source);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kUserFolderAttributes) &&
            !SetFileAttributesW(widePath(target).c_str(), attributes & kUserFolderAttributes)) {
            ok = failed(target, false, GetLastError());
        }
    }
    return ok;
}

void clearFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(folder, entries, false)) return;
    putStoreMarkerLast(entries);
    for (const FolderEntry& entry : entries) {
        const std::string child = folder + "\\" + entry.name;
        SetFileAttributesW(widePath(child).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.kind == EntryKind::Folder) {
            clearFolder(child);
            RemoveDirectoryW(widePath(child).c_str());
        } else if (entry.kind == EntryKind::Link && isFolder(child)) {
            RemoveDirectoryW(widePath(child).c_str());  // a junction: removed without entering it
        } else {
            DeleteFileW(widePath(child).c_str());
        }
    }
}

}  // namespace

bool makeFolderPath(const std::string& path, unsigned) {
    if (path.empty() || dataFolderRefusesWrite(path)) return false;
    const std::string native = withFolderSeparators(path);
    // A drive ("C:\") or a share ("\\server\share\") is not created, only what lies below it.
    size_t start = 1;
    if (native.size() > 2 && native[1] == ':') start = 3;
    if (native.compare(0, 2, "\\\\") == 0) {
        const size_t server = native.find('\\', 2);
        const size_t share = server == std::string::npos ? server : native.find('\\', server + 1);
        start = share == std::string::npos ? native.size() : share + 1;
    }
    // In the data folder only what lies below it is made: never the folder or its parents anew.
    const size_t kept = dataFolderPrefixLength(path);
    if (kept != 0 && native.find_first_not_of('\\', kept) == std::string::npos) {
        return folderAt(native);
    }
    if (kept != 0) start = std::max(start, kept + 1);
    for (size_t slash = native.find('\\', start); slash != std::string::npos;
         slash = native.find('\\', slash + 1)) {
        ensureFolder(native.substr(0, slash));
    }
    return ensureFolder(native);
}

bool deleteTree(const std::string& folder) {
    if (dataFolderRefusesWrite(folder)) return false;
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) clearFolder(folder);
    return RemoveDirectoryW(widePath(folder).c_str()) != 0;
}

void copyTreeKeep(const std::string& source, const std::string& target) {
    if (dataFolderRefusesWrite(target)) return;
    TreeCopy{}.copyFolder(withFolderSeparators(source), withFolderSeparators(target), true);
}

bool copyTreeReplace(const std::string& source, const std::string& target, TreeFailure* failure) {
    if (refusedCopy(target, failure)) return false;
    return TreeCopy{true, false, failure}.copyFolder(withFolderSeparators(source),
                                                     withFolderSeparators(target), true);
}

bool copyTreeCarry(const std::string& source, const std::string& target, TreeFailure* failure) {
    if (refusedCopy(target, failure)) return false;
    return TreeCopy{true, true, failure}.copyFolder(withFolderSeparators(source),
                                                    withFolderSeparators(target), true);
}

std::string fileHeldOpenIn(const std::string& folder) {
    std::vector<FolderEntry> entries;
    const std::string native = withFolderSeparators(folder);
    if (!listFolderEntries(native, entries, false)) return "";
    for (const FolderEntry& entry : entries) {
        const std::string child = native + "\\" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            const std::string held = fileHeldOpenIn(child);
            if (!held.empty()) return held;
        } else if (entry.kind == EntryKind::File && isHeldByAnotherProgram(child)) {
            return child;
        }
    }
    return "";
}

// A running program file can't be deleted on Windows, but it can be renamed: the update puts
// the new file under the old name, and the next start deletes the ".qxold" one.
void moveAsideForUpdate(const std::string& path) {
    if (attributesOf(path) == INVALID_FILE_ATTRIBUTES) return;
    if (MoveFileExW(widePath(path).c_str(), widePath(path + ".qxold").c_str(),
                    MOVEFILE_REPLACE_EXISTING))
        return;
    const std::string ticked = path + "." + std::to_string(platformTicks()) + ".qxold";
    MoveFileExW(widePath(path).c_str(), widePath(ticked).c_str(), 0);
}

long long pruneToPlainTree(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (!isFolder(folder) || !listFolderEntries(folder, entries, false)) return -1;
    long long total = 0;
    for (const FolderEntry& entry : entries) {
        const std::string child = folder + "\\" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            total += std::max(0LL, pruneToPlainTree(child));
        } else if (entry.kind == EntryKind::Link) {
            // A junction or link goes without being entered.
            SetFileAttributesW(widePath(child).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!RemoveDirectoryW(widePath(child).c_str())) DeleteFileW(widePath(child).c_str());
        } else {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExW(widePath(child).c_str(), GetFileExInfoStandard, &data)) {
                total += (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            }
        }
    }
    return total;
}

// Only full paths ("C:\..." or "\\server\share\..."), never a drive root, never a ".." step.
bool recyclePath(const std::string& path) {
    if (path.empty()) return false;
    const std::string local = nativePath(path);
    const bool drivePath = local.size() > 3 && local[1] == ':' && isSeparator(local[2]);
    const bool sharePath = local.size() > 2 && local.compare(0, 2, "\\\\") == 0;
    if (!drivePath && !sharePath) return false;
    if (hasParentStep(local)) return false;
    if (attributesOf(local) == INVALID_FILE_ATTRIBUTES) return false;
    return moveToTrash(local);
}

}  // namespace platform
