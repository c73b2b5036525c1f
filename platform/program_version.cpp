#include "platform/program_version.h"

namespace platform {

const char* versionText() {
    return "0.20.3";
}

int32_t buildNumber() {
    return 198;
}

}  // namespace platform
