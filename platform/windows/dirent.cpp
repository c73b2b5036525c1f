#include <dirent.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

struct QxFolderStream {
    std::string pattern;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA found{};
    bool pending = false;  // `found` holds an entry not handed out yet
    dirent entry{};
};

namespace {

bool startListing(QxFolderStream* stream) {
    stream->find = FindFirstFileExA(stream->pattern.c_str(), FindExInfoBasic, &stream->found,
                                    FindExSearchNameMatch, nullptr, 0);
    stream->pending = stream->find != INVALID_HANDLE_VALUE;
    return stream->pending || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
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
    stream->pattern = path;
    const char last = stream->pattern.back();
    if (last != '/' && last != '\\') stream->pattern += '\\';
    stream->pattern += '*';
    if (!startListing(stream)) {
        delete stream;
        errno = EACCES;
        return nullptr;
    }
    return stream;
}

struct dirent* readdir(DIR* stream) {
    if (!stream) return nullptr;
    if (!stream->pending) {
        if (stream->find == INVALID_HANDLE_VALUE || !FindNextFileA(stream->find, &stream->found)) {
            return nullptr;
        }
    }
    stream->pending = false;
    const DWORD attributes = stream->found.dwFileAttributes;
    stream->entry.d_ino = 0;
    stream->entry.d_type = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? DT_LNK
                           : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? DT_DIR
                                                                       : DT_REG;
    std::strncpy(stream->entry.d_name, stream->found.cFileName, sizeof stream->entry.d_name - 1);
    stream->entry.d_name[sizeof stream->entry.d_name - 1] = '\0';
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
