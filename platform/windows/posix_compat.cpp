#include <windows.h>

#include <bcrypt.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

extern "C" {

int fsync(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (!FlushFileBuffers(handle)) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int lstat(const char* path, struct stat* status) {
    return stat(path, status);
}

ptrdiff_t getline(char** line, size_t* capacity, FILE* stream) {
    if (!line || !capacity || !stream) {
        errno = EINVAL;
        return -1;
    }
    size_t length = 0;
    for (;;) {
        const int c = fgetc(stream);
        if (c == EOF && length == 0) return -1;
        if (length + 2 > *capacity || !*line) {
            const size_t grown = *capacity < 128 ? 128 : *capacity * 2;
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

int gettid(void) {
    return static_cast<int>(GetCurrentThreadId());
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
