#pragma once
// Windows' error codes as the errno values that Linux gives for the same failure, so that a
// caller words a failed write by its cause the same way on both systems.
#include <windows.h>

#include <string>

namespace platform {

// The errno of a failed create, write or move of `target`. Windows refuses a move over a folder
// as it refuses one it may not make, and so a move over a file another program holds open: the
// folder is looked for, and gives EISDIR; the holder is looked for, and gives EBUSY.
int errnoOfWrite(DWORD error, const std::string& target);
// The errno of a failed open or read of a file or folder: a file another program holds open
// without sharing it gives EBUSY, one the user may not read EACCES.
int errnoOfRead(DWORD error);
// True when another program holds the file open without sharing its deletion: a move or a
// replace of it, or of a folder above it, is refused.
bool isHeldByAnotherProgram(const std::string& target);

}  // namespace platform
