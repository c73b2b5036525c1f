#include "platform/no_replace_rename.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/path_mapping.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/wide_path.h"

namespace platform {

// MoveFileEx without REPLACE_EXISTING takes the name only while it is free, in one step. A move
// Windows refuses gets the errno of its cause: EBUSY for a file that another program holds
// open, EACCES for one the user may not move.
int renamePathNoReplace(const char* source, const char* target) {
    if (MoveFileExW(widePath(mapPath(source)).c_str(), widePath(mapPath(target)).c_str(), 0))
        return 0;
    const DWORD error = GetLastError();
    errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                ? EEXIST
                : errnoOfWrite(error, mapPath(source));
    return -1;
}

}  // namespace platform
