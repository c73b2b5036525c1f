#include "platform/folder_trees.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/ticks.h"
#include "platform/trash.h"
#include "platform/update_swap.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

enum class EntryKind { Folder, File, Link };

struct Entry {
    std::string name;
    EntryKind kind;
};

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The entries of a folder (without "." and ".."), in listing order; false when it can't be
// listed. Reparse points (junctions and links) are reported as links and never entered.
bool listFolder(const std::string& folder, std::vector<Entry>& entries) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(widePath(folder + "\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = utf8Of(found.cFileName);
        if (name == "." || name == "..") continue;
        const DWORD attributes = found.dwFileAttributes;
        const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                               : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                                                                           : EntryKind::File;
        entries.push_back({name, kind});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(widePath(path).c_str());
}

bool isFolder(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// CreateDirectory that accepts an existing folder.
bool ensureFolder(const std::string& path) {
    return CreateDirectoryW(widePath(path).c_str(), nullptr) || isFolder(path);
}

// Copies one file through a temporary name, so a half-copied file never sits under the real
// name; without `replace` an existing target is kept.
bool copyFile(const std::string& source, const std::string& target, bool replace) {
    if (!replace && attributesOf(target) != INVALID_FILE_ATTRIBUTES) return false;
    const std::string temporary = target + ".qxtmp";
    DeleteFileW(widePath(temporary).c_str());
    if (!CopyFileW(widePath(source).c_str(), widePath(temporary).c_str(), TRUE)) return false;
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(widePath(temporary).c_str(), widePath(target).c_str(), flags)) return true;
    DeleteFileW(widePath(temporary).c_str());
    return false;
}

bool copyFolder(const std::string& source, const std::string& target, bool replace) {
    const bool created = ensureFolder(target);
    std::vector<Entry> entries;
    if (!listFolder(source, entries)) return false;
    bool ok = created;
    for (const Entry& entry : entries) {
        const std::string from = source + "\\" + entry.name;
        const std::string to = target + "\\" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            ok = copyFolder(from, to, replace) && ok;
        } else if (entry.kind == EntryKind::File) {
            ok = copyFile(from, to, replace) && ok;
        }
        // Links are skipped: a copy never pulls in what lies outside the tree.
    }
    return ok;
}

void clearFolder(const std::string& folder) {
    std::vector<Entry> entries;
    if (!listFolder(folder, entries)) return;
    for (const Entry& entry : entries) {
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

std::string withBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

}  // namespace

bool makeFolderPath(const std::string& path, unsigned) {
    if (path.empty()) return false;
    const std::string native = withBackslashes(path);
    // A drive ("C:\") or a share ("\\server\share\") is not created, only what lies below it.
    size_t start = 1;
    if (native.size() > 2 && native[1] == ':') start = 3;
    if (native.compare(0, 2, "\\\\") == 0) {
        const size_t server = native.find('\\', 2);
        const size_t share = server == std::string::npos ? server : native.find('\\', server + 1);
        start = share == std::string::npos ? native.size() : share + 1;
    }
    for (size_t slash = native.find('\\', start); slash != std::string::npos;
         slash = native.find('\\', slash + 1)) {
        ensureFolder(native.substr(0, slash));
    }
    return ensureFolder(native);
}

bool deleteTree(const std::string& folder) {
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) clearFolder(folder);
    return RemoveDirectoryW(widePath(folder).c_str()) != 0;
}

namespace {

// The folders that the data folder keeps at its top: the configuration, the ROM folders,
// the installed emulators and the emulators' own files. An update puts nothing there.
const char* const kDataFolderOwnFolders[] = {"config", "roms", "emulators", "retroarch", "switch"};

bool isDataFolderOwn(const std::string& name) {
    for (const char* own : kDataFolderOwnFolders) {
        if (_stricmp(name.c_str(), own) == 0) return true;
    }
    return false;
}

std::string fullPath(const std::string& path) {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetFullPathNameW(widePath(path).c_str(), static_cast<DWORD>(buffer.size()),
                                          buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size()) return "";
    buffer.resize(length);
    std::string full = withoutLongPrefix(buffer);
    while (full.size() > 3 && isSeparator(full.back())) full.pop_back();
    return full;
}

bool sameFolder(const std::string& a, const std::string& b) {
    const std::string first = fullPath(a);
    return !first.empty() && _stricmp(first.c_str(), fullPath(b).c_str()) == 0;
}

// `temporaries`: the ".qxtmp" files that a killed update or copy left go too.
void removeOldFilesIn(const std::string& folder, int depth, bool skipDataFolders,
                      bool temporaries) {
    std::vector<Entry> entries;
    if (!listFolder(folder, entries)) return;
    for (const Entry& entry : entries) {
        const std::string child = folder + "\\" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            if (depth < 4 && !(skipDataFolders && isDataFolderOwn(entry.name))) {
                removeOldFilesIn(child, depth + 1, false, temporaries);
            }
        } else if (entry.name.size() > 6 && (endsWith(entry.name, ".qxold") ||
                                             (temporaries && endsWith(entry.name, ".qxtmp")))) {
            DeleteFileW(widePath(child).c_str());
        }
    }
}

}  // namespace

void removeOldFiles(const std::string& folder, int depth) {
    removeOldFilesIn(folder, depth, false, false);
}

void removeOldProgramFiles(const std::string& appFolder, const std::string& dataFolder) {
    // While a swap journal stays, its ".qxold" and ".qxtmp" files are the only copies of the
    // files it could not yet finish or undo.
    finishUpdateSwap(appFolder);
    const std::string journal = appFolder + "/" + kUpdateSwapJournal;
    FileStat status;
    if (statPath(journal.c_str(), &status) == 0) return;
    removeOldFilesIn(appFolder, 0, sameFolder(appFolder, dataFolder), true);
}

void copyTreeKeep(const std::string& source, const std::string& target) {
    copyFolder(withBackslashes(source), withBackslashes(target), false);
}

bool copyTreeReplace(const std::string& source, const std::string& target) {
    return copyFolder(withBackslashes(source), withBackslashes(target), true);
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

std::string findFolderWithFile(const std::string& folder, const std::string& relativeFile,
                               int depth) {
    const DWORD attributes = attributesOf(folder + "\\" + withBackslashes(relativeFile));
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return folder;
    }
    if (depth == 4) return "";
    std::vector<Entry> entries;
    if (!listFolder(folder, entries)) return "";
    for (const Entry& entry : entries) {
        if (entry.kind != EntryKind::Folder) continue;
        std::string found = findFolderWithFile(folder + "\\" + entry.name, relativeFile, depth + 1);
        if (!found.empty()) return found;
    }
    return "";
}

std::string findFolderContaining(const std::string& folder, const std::string& relativeName) {
    return findFolderWithFile(nativePath(folder), relativeName, 0);
}

void deleteTreeInData(const std::string& path) {
    const std::string local = nativePath(path);
    if (isInDataFolder(local)) deleteTree(local);
}

std::string findCoreDll(const std::string& core) {
    if (core.empty() || core.find_first_of("/\\:") != std::string::npos) return "";
    const std::string file = core + kLibretroSuffix;
    const std::string candidates[] = {
        nativePath("sdmc:/emulators/pellion/cores/" + file),
        nativePath("sdmc:/emulators/retroarch/cores/" + file),
    };
    for (const std::string& candidate : candidates) {
        const DWORD attributes = attributesOf(candidate);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return candidate;
        }
    }
    return "";
}

bool copyTree(const std::string& source, const std::string& target) {
    const std::string from = nativePath(source);
    const std::string to = nativePath(target);
    const size_t slash = to.find_last_of('\\');
    if (slash != std::string::npos) makeFolderPath(to.substr(0, slash), 0755);
    return copyTreeReplace(from, to);
}

long long pruneToPlainTree(const std::string& folder) {
    std::vector<Entry> entries;
    if (!isFolder(folder) || !listFolder(folder, entries)) return -1;
    long long total = 0;
    for (const Entry& entry : entries) {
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

bool recycleInData(const std::string& path) {
    const std::string local = nativePath(path);
    if (!isInDataFolder(local) || attributesOf(local) == INVALID_FILE_ATTRIBUTES) return false;
    return moveToTrash(local);
}

// Only full paths ("C:\..." or "\\server\share\..."), never a drive root, never a "..".
bool recyclePath(const std::string& path) {
    if (path.empty()) return false;
    const std::string local = nativePath(path);
    const bool drivePath = local.size() > 3 && local[1] == ':' && isSeparator(local[2]);
    const bool sharePath = local.size() > 2 && local.compare(0, 2, "\\\\") == 0;
    if (!drivePath && !sharePath) return false;
    if (local.find("..") != std::string::npos) return false;
    if (attributesOf(local) == INVALID_FILE_ATTRIBUTES) return false;
    return moveToTrash(local);
}

}  // namespace platform
