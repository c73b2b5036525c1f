#include "platform/file_shims.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/data_folder_reach.h"
#include "platform/path_mapping.h"

namespace platform {

namespace {

// A mode that writes, appends or makes the file.
bool writes(const char* mode) {
    return std::strpbrk(mode, "wa+") != nullptr;
}

}  // namespace

FILE* openFile(const char* path, const char* mode) {
    if (writes(mode) && dataFolderRefusesWrite(path)) return nullptr;
    std::string withCloseOnExec = std::string(mode) + "e";
    return fopen(mapPath(path).c_str(), withCloseOnExec.c_str());
}

namespace {

// A regular file (or a folder: its read fails as a folder's does) opened for reading without
// waiting; anything else gives null with ENXIO, unread.
FILE* openWithoutWaiting(const char* path, bool folderToo) {
    const std::string local = mapPath(path);
    // Most devices are turned away before they are opened at all.
    struct stat status;
    if (stat(local.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !(folderToo && S_ISDIR(status.st_mode))) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
        return nullptr;
    }
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. The open file
    // is checked again, as the entry may have been swapped since.
    const int fd = open(local.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    int error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode) && !(folderToo && S_ISDIR(status.st_mode))) {
        error = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    }
    if (error != 0) {
        close(fd);
        errno = error;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

}  // namespace

FILE* openRegularFile(const char* path) {
    return openWithoutWaiting(path, false);
}

FILE* openFileToRead(const char* path) {
    return openWithoutWaiting(path, true);
}

FILE* openNewFile(const char* path, const char* mode, unsigned permissions) {
    const int fd = openNewDescriptor(path, permissions);
    if (fd < 0) return nullptr;
    // The process's umask may have taken bits away; the caller's mode holds.
    fchmod(fd, static_cast<mode_t>(permissions));
    FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

int openNewDescriptor(const char* path, unsigned permissions) {
    if (dataFolderRefusesWrite(path)) return -1;
    const std::string local = mapPath(path);
    unlink(local.c_str());
    return open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(permissions));
}

FILE* openPrivateFile(const char* path, const char* mode) {
    return openNewFile(path, mode, 0600);
}

void makeFilePrivate(FILE* file) {
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && (status.st_mode & 077) != 0) {
        fchmod(fileno(file), status.st_mode & 0600);
    }
}

int statPath(const char* path, FileStat* status) {
    struct stat raw;
    if (stat(mapPath(path).c_str(), &raw) != 0) return -1;
    status->isDir = S_ISDIR(raw.st_mode);
    status->isFile = S_ISREG(raw.st_mode);
    status->size = raw.st_size;
    status->mtime = raw.st_mtime;
    status->mode = raw.st_mode & 07777;
    return 0;
}

bool isSymbolicLink(const char* path) {
    struct stat raw;
    return lstat(mapPath(path).c_str(), &raw) == 0 && S_ISLNK(raw.st_mode);
}

int makeDir(const char* path, unsigned mode) {
    if (dataFolderRefusesWrite(path)) return -1;
    return mkdir(mapPath(path).c_str(), mode);
}

DIR* openDir(const char* path) {
    return opendir(mapPath(path).c_str());
}

int removePath(const char* path) {
    if (dataFolderRefusesWrite(path)) return -1;
    const int result = remove(mapPath(path).c_str());
    if (result == 0) forgetFoundThisRun(path);
    return result;
}

int renamePath(const char* source, const char* target) {
    if (dataFolderRefusesWrite(source) || dataFolderRefusesWrite(target)) return -1;
    const int result = rename(mapPath(source).c_str(), mapPath(target).c_str());
    if (result == 0) forgetFoundThisRun(source);
    return result;
}

int makeExecutable(const char* path) {
    const int fd = open(mapPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat raw;
    const bool ok = fstat(fd, &raw) == 0 && S_ISREG(raw.st_mode) && fchmod(fd, 0755) == 0;
    close(fd);
    return ok ? 0 : -1;
}

}  // namespace platform
