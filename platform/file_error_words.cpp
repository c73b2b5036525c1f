/*
 * Turns errno values into short phrases and picks out those that would stop other writes too.
 * fileErrorWords and isRefusedWrite both ask isDiskFullError first, so the same codes count as a
 * full disk in both.
 */
#include "platform/file_error_words.h"

#include <cerrno>
#include <cstring>

namespace platform {

bool isDiskFullError(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

bool isRefusedWrite(int error) {
    return isDiskFullError(error) || error == EROFS || error == EACCES || error == EPERM;
}

std::string fileErrorWords(int error, const std::string& name) {
    if (isDiskFullError(error)) return "the disk is full";
    switch (error) {
        case EROFS:
            return "the data folder is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return name + " is a folder";
        // What readWholeFile says of a FIFO, a device or a socket, and of a file beyond its bound.
        case ENXIO:
            return name + " is not a plain file";
        case EOVERFLOW:
            return name + " is too large";
        case EBUSY:
            return "another program is using " + name;
        case EIO:
            return "the disk reported an error";
        default:
            // Copied into the returned string at once, as strerror may reuse its buffer on a later
            // call.
            return std::strerror(error);
    }
}

}  // namespace platform
