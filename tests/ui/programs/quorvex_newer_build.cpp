// The launcher as a release newer than this build, for the self-update's end-to-end test: the
// program's own main, with release identifiers of its own that take the place of the library's.
#include "platform/program_version.h"

namespace platform {

const char* versionText() {
    return "0.20.4";
}

int32_t buildNumber() {
    return 199;
}

}  // namespace platform

#include "main.cpp"
