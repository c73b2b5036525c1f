/*
 * Serves POSIX calls for files, environment, time and random bytes from the C runtime and Win32.
 * Paths and environment strings arrive in UTF-8 and are widened to UTF-16 before Windows sees
 * them. Failure comes back as -1 or a null pointer. No state is kept between calls.
 */
#include <windows.h>

#include <bcrypt.h>
#include <sys/random.h>
#include <sys/time.h>
#include <sys/utime.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/windows/wide_path.h"

extern "C" {

int fsync(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // FlushFileBuffers needs a handle with write access, so a descriptor opened only for reading
    // ends in EIO.
    if (!FlushFileBuffers(handle)) {
        errno = EIO;
        return -1;
    }
    return 0;
}

// The C runtime's stat of the name in UTF-16, field by field into the POSIX form.
int lstat(const char* path, struct stat* status) {
    struct _stat64i32 raw;
    if (_wstat64i32(platform::widePath(path).c_str(), &raw) != 0) return -1;
    *status = {};
    status->st_dev = raw.st_dev;
    status->st_ino = raw.st_ino;
    status->st_mode = raw.st_mode;
    status->st_nlink = raw.st_nlink;
    status->st_rdev = raw.st_rdev;
    status->st_size = raw.st_size;
    status->st_atime = raw.st_atime;
    status->st_mtime = raw.st_mtime;
    status->st_ctime = raw.st_ctime;
    return 0;
}

ptrdiff_t getline(char** line, size_t* capacity, FILE* stream) {
    if (!line || !capacity || !stream) {
        errno = EINVAL;
        return -1;
    }
    size_t length = 0;
    for (;;) {
        const int c = fgetc(stream);
        // The end of the file counts as the end only when nothing was read: a last line without a
        // newline is still returned, and the next call gives -1.
        if (c == EOF && length == 0) return -1;
        // Keeps room for this character and the closing NUL. With a capacity of 128, length 126
        // still fits, while length 127 grows the buffer to 256.
        if (length + 2 > *capacity || !*line) {
            const size_t grown = *capacity < 128 ? 128 : *capacity * 2;
            // A failed realloc leaves the old block alive, and *line still points to it for the
            // caller to free.
            char* bigger = static_cast<char*>(std::realloc(*line, grown));
            if (!bigger) {
                errno = ENOMEM;
                return -1;
            }
            *line = bigger;
            *capacity = grown;
        }
        if (c == EOF) break;
        (*line)[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    (*line)[length] = '\0';
    return static_cast<ptrdiff_t>(length);
}

int fchmod(int, unsigned) {
    return 0;
}

// In UTF-16, so that a value with any letters reaches the process's environment unchanged.
int setenv(const char* name, const char* value, int overwrite) {
    const std::wstring wideName = platform::wideText(name);
    // The size asked for here includes the NUL, so 0 means that the variable does not exist.
    if (!overwrite && GetEnvironmentVariableW(wideName.c_str(), nullptr, 0) != 0) return 0;
    return _wputenv_s(wideName.c_str(), platform::wideText(value).c_str()) == 0 ? 0 : -1;
}

int unsetenv(const char* name) {
    return _wputenv_s(platform::wideText(name).c_str(), L"") == 0 ? 0 : -1;
}

char* mkdtemp(char* pattern) {
    const size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            break;
        }
        // Overwrites the caller's own string: in "tmp-XXXXXX" places 4 to 9 change, and a random
        // byte of 37 gives index 1, 'b'.
        for (int i = 0; i < 6; ++i) pattern[length - 6 + i] = letters[random[i] % 36];
        // Creating the folder is also the test that the name is free, so no other process can take
        // it in between.
        if (CreateDirectoryW(platform::widePath(pattern).c_str(), nullptr)) return pattern;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    errno = EEXIST;
    return nullptr;
}

int gettid(void) {
    return static_cast<int>(GetCurrentThreadId());
}

int utimes(const char* path, const struct timeval times[2]) {
    struct _utimbuf stamps;
    // Only whole seconds are passed on: 10.9 s is stored as 10 s.
    stamps.actime = times[0].tv_sec;
    stamps.modtime = times[1].tv_sec;
    return _wutime(platform::widePath(path).c_str(), &stamps);
}

ptrdiff_t getrandom(void* buffer, size_t length, unsigned int) {
    if (BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(length),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        errno = EIO;
        return -1;
    }
    return static_cast<ptrdiff_t>(length);
}

}  // extern "C"
