#pragma once
// The few POSIX calls the program uses beyond what MinGW-w64's C runtime has, for the Windows
// edition. The build includes this header first in every file, so the code above the
// platform layer is written once against POSIX names.
#define _POSIX_THREAD_SAFE_FUNCTIONS 1
#define WIN32_LEAN_AND_MEAN 1
#ifndef NOMINMAX
#define NOMINMAX 1
#endif

#ifdef __cplusplus
#include <cstddef>
#include <cstdio>
#else
#include <stddef.h>
#include <stdio.h>
#endif
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifndef O_CLOEXEC
// Not inherited by launched programs; and like every descriptor the program opens, in binary
// mode (the C runtime's default text mode would turn LF into CR LF).
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0  // the C runtime never follows a link on its own terms
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef S_IFLNK
#define S_IFLNK 0120000
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#endif
#ifndef SIGPIPE
#define SIGPIPE 13  // never raised on Windows
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Flushes a file's data to the disk (FlushFileBuffers).
int fsync(int fd);
// lstat: Windows links are not followed by the program, so it is stat, of a UTF-8 name.
int lstat(const char* path, struct stat* status);
// A whole line into *line (grown with realloc); the length, or -1 at the end of the file.
ptrdiff_t getline(char** line, size_t* capacity, FILE* stream);
// The calling thread's id.
int gettid(void);
// Windows files have no POSIX permission bits: accepted and ignored.
int fchmod(int fd, unsigned mode);
// The environment of the process, as POSIX changes it.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
// A new folder named after the template, its trailing "XXXXXX" made unique.
char* mkdtemp(char* pattern);
#ifdef __cplusplus
}
// mkdir with a mode, as POSIX has it; the mode is ignored.
inline int mkdir(const char* path, unsigned) {
    return _mkdir(path);
}
#endif
