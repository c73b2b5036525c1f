#pragma once
// The program's release identifiers: the version text shown and sent with the reports, and the
// build number that the update feed is compared with. Each release sets its own in the root
// CMakeLists.txt, which builds program_version.cpp with them.
//
// Both are defined in program_version.cpp alone, so a program that defines them itself links
// those in place of the library's: the self-update's tests build a newer release that way.
#include <cstdint>

namespace platform {

const char* versionText();  // "<major>.<minor>.<patch>"
int32_t buildNumber();

}  // namespace platform
