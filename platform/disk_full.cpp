/*
 * Compares an errno value with the out-of-room codes, EDQUOT only where defined.
 */
#include "platform/disk_full.h"

#include <cerrno>

namespace platform {

bool isDiskFullError(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

}  // namespace platform
