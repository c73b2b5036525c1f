#pragma once
// Every file access of the game library, the interface and the services goes through these:
// each maps its console path first and makes one call. Those that make, write, move or remove an
// entry refuse one in the data folder while it isn't here (an empty mount point or another
// install at its path), errno ENOENT, as for a folder that isn't there (data_folder_reach.h).
#include <dirent.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>

typedef struct _TTF_Font TTF_Font;
typedef struct _Mix_Music Mix_Music;

namespace platform {

struct FileStat {
    bool isDir = false;
    bool isFile = false;
    int64_t size = 0;
    int64_t mtime = 0;  // seconds since 1970
    uint32_t mode = 0;  // permission bits
};

// fopen with close-on-exec, so launched emulators inherit no descriptors.
FILE* openFile(const char* path, const char* mode);
// openFile(path, "rb") for a regular file only (links followed): a FIFO, a device or a folder
// gives null at once, without being opened in a way that could block or read forever (errno
// EISDIR for a folder, ENXIO for the others).
FILE* openRegularFile(const char* path);
// openRegularFile that lets a folder through as openFile does (its read fails, or on Windows its
// open): what the whole-file reads use, so that a folder in a file's place reads as before.
FILE* openFileToRead(const char* path);
// A new file for writing ("wb" or "w") with the given permission bits: whatever lies at the path
// (a stale file or a link) is removed first and the file is created exclusively, so no link
// redirects the write and no other file's mode carries over. Null when it can't be created.
FILE* openNewFile(const char* path, const char* mode, unsigned permissions);
// openNewFile as a write-only descriptor in binary mode (close-on-exec), or -1; the bits are
// taken as they are, the process's umask still applies.
int openNewDescriptor(const char* path, unsigned permissions);
// openNewFile with 0600: for files that hold secrets.
FILE* openPrivateFile(const char* path, const char* mode);
// Narrows an open file's permission bits to its owner's read and write when they are wider: a
// secret file written by an older program or copied in keeps no bits for others.
void makeFilePrivate(FILE* file);
// 0 when the entry exists (stat follows links), -1 otherwise.
int statPath(const char* path, FileStat* status);
// True when the entry itself is a symbolic link (lstat).
bool isSymbolicLink(const char* path);
// 0 when the folder was created, else -1 with errno set (EEXIST when it exists already).
int makeDir(const char* path, unsigned mode);
DIR* openDir(const char* path);
int removePath(const char* path);
// rename() alone: it replaces the target atomically, so a failed rename keeps the old target.
int renamePath(const char* source, const char* target);
// Gives a regular file (never one reached through a final link) the permission bits 0755;
// 0 on success.
int makeExecutable(const char* path);
// The most bytes a theme's music or sound file may hold: an hour of high-rate audio.
inline constexpr size_t kMusicFileBytes = 512 * 1024 * 1024;
// A font or music file, when it is a regular file of at most kFontFileBytes or kMusicFileBytes
// (isPlainFile); null otherwise.
TTF_Font* openFont(const char* path, int pointSize);
Mix_Music* loadMusic(const char* path);

}  // namespace platform
