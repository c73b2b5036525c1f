#pragma once
// POSIX folder streams for the Windows edition, with d_type filled in from what the folder
// listing already knows (FindFirstFileW / FindNextFileW); names in UTF-8.
#include <stdint.h>

#define DT_UNKNOWN 0
#define DT_DIR 4
#define DT_REG 8
#define DT_LNK 10

struct dirent {
    uint64_t d_ino;
    unsigned char d_type;
    char d_name[768];  // 255 UTF-16 units in UTF-8
};

typedef struct QxFolderStream DIR;

#ifdef __cplusplus
extern "C" {
#endif
DIR* opendir(const char* path);
struct dirent* readdir(DIR* stream);
int closedir(DIR* stream);
void rewinddir(DIR* stream);
#ifdef __cplusplus
}
#endif
