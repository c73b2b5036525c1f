#include "platform/file_shims.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/path_mapping.h"

namespace platform {

// "N": the handle is not inherited by launched emulators.
FILE* openFile(const char* path, const char* mode) {
    const std::string notInherited = std::string(mode) + "N";
    return fopen(mapPath(path).c_str(), notInherited.c_str());
}

namespace {

bool isRegular(const struct _stat64i32& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}

}  // namespace

// A device name (CON, NUL, COM1...) stats as a character device and is never opened.
FILE* openRegularFile(const char* path) {
    struct _stat64i32 status;
    if (_stat64i32(mapPath(path).c_str(), &status) != 0 || !isRegular(status)) return nullptr;
    FILE* file = openFile(path, "rb");
    if (file && (_fstat64i32(_fileno(file), &status) != 0 || !isRegular(status))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Windows keeps a file private through the user's profile folder's access rights; the file is
// still made new, so that nothing placed at its name is written through.
FILE* openPrivateFile(const char* path, const char* mode) {
    return openNewFile(path, mode, 0600);
}

void makeFilePrivate(FILE*) {}

// Links and junctions are both reparse points.
bool isSymbolicLink(const char* path) {
    const DWORD attributes = GetFileAttributesA(mapPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The permission bits have no Windows meaning beyond read-only; the profile folder's access
// rights keep the file private.
FILE* openNewFile(const char* path, const char* mode, unsigned) {
    const std::string local = mapPath(path);
    remove(local.c_str());
    const int kind = std::strchr(mode, 'b') ? _O_BINARY : _O_TEXT;
    const int fd = _open(local.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT | kind,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

int statPath(const char* path, FileStat* status) {
    struct _stat64i32 raw;
    if (_stat64i32(mapPath(path).c_str(), &raw) != 0) return -1;
    status->isDir = (raw.st_mode & _S_IFMT) == _S_IFDIR;
    status->isFile = (raw.st_mode & _S_IFMT) == _S_IFREG;
    status->size = raw.st_size;
    status->mtime = raw.st_mtime;
    status->mode = raw.st_mode & 0777;
    return 0;
}

int makeDir(const char* path, unsigned) {
    return _mkdir(mapPath(path).c_str());
}

DIR* openDir(const char* path) {
    return opendir(mapPath(path).c_str());
}

int removePath(const char* path) {
    return remove(mapPath(path).c_str());
}

// Windows' rename() refuses an existing target; MoveFileEx replaces it in one step, so a move
// that fails keeps the old target.
int renamePath(const char* source, const char* target) {
    return MoveFileExA(mapPath(source).c_str(), mapPath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : -1;
}

// Windows runs a program by its name; there are no permission bits to give.
int makeExecutable(const char* path) {
    FileStat status;
    return statPath(path, &status) == 0 && status.isFile ? 0 : -1;
}

}  // namespace platform
