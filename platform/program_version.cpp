/*
 * Returns the version text and build number the build defines.
 */
#include "platform/program_version.h"

namespace platform {

const char* versionText() {
    return QX_VERSION_TEXT;
}

int32_t buildNumber() {
    return QX_BUILD_NUMBER;
}

}  // namespace platform
