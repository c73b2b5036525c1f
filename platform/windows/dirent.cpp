/*
 * Gives callers the POSIX folder-reading calls on top of Windows' find handles. Windows returns
 * the first entry together with the handle, while readdir hands entries out one by one, so the
 * stream keeps a single entry in hand: startListing fetches it, readdir gives it out and only then
 * asks for the next. rewinddir starts over from the stored pattern, and closedir frees both the
 * handle and the stream.
 */
#include <dirent.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/windows/wide_path.h"

struct QxFolderStream {
    std::wstring pattern;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool pending = false;  // `found` holds an entry not handed out yet
    dirent entry{};
};

namespace {

bool startListing(QxFolderStream* stream) {
    stream->find = FindFirstFileExW(stream->pattern.c_str(), FindExInfoBasic, &stream->found,
                                    FindExSearchNameMatch, nullptr, 0);
    stream->pending = stream->find != INVALID_HANDLE_VALUE;
    // An empty drive root has no "." entry, so finding nothing counts as success: the stream then
    // has no handle, and readdir returns null at once.
    return stream->pending || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring folder = platform::widePath(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        platform::noteRefusedPath(path, GetLastError());
        errno = ENOENT;
        return nullptr;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto* stream = new (std::nothrow) QxFolderStream;
    if (!stream) {
        errno = ENOMEM;
        return nullptr;
    }
    stream->pattern = folder;
    if (stream->pattern.back() != L'\\') stream->pattern += L'\\';
    stream->pattern += L'*';
    if (!startListing(stream)) {
        delete stream;
        errno = EACCES;
        return nullptr;
    }
    return stream;
}

// A name that doesn't fit d_name in UTF-8 can't occur: Windows names have at most 255 UTF-16
// units, which take at most 765 bytes.
struct dirent* readdir(DIR* stream) {
    if (!stream) return nullptr;
    if (!stream->pending) {
        if (stream->find == INVALID_HANDLE_VALUE || !FindNextFileW(stream->find, &stream->found)) {
            return nullptr;
        }
    }
    stream->pending = false;
    const DWORD attributes = stream->found.dwFileAttributes;
    stream->entry.d_ino = 0;
    // The link test comes first because a junction carries the folder attribute too and would
    // otherwise be reported as DT_DIR.
    stream->entry.d_type = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? DT_LNK
                           : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? DT_DIR
                                                                       : DT_REG;
    const std::string name = platform::utf8Of(stream->found.cFileName);
    const size_t length = std::min(name.size(), sizeof stream->entry.d_name - 1);
    std::memcpy(stream->entry.d_name, name.data(), length);
    stream->entry.d_name[length] = '\0';
    // The entry lives in the stream: the next readdir overwrites it and closedir frees it, so a
    // caller must copy what it wants to keep.
    return &stream->entry;
}

int closedir(DIR* stream) {
    if (!stream) return -1;
    if (stream->find != INVALID_HANDLE_VALUE) FindClose(stream->find);
    delete stream;
    return 0;
}

void rewinddir(DIR* stream) {
    if (!stream) return;
    if (stream->find != INVALID_HANDLE_VALUE) FindClose(stream->find);
    stream->find = INVALID_HANDLE_VALUE;
    startListing(stream);
}

}  // extern "C"
