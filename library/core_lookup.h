#pragma once
// Where an installed libretro core lives.
#include <string>

namespace library {

// The local path of <core>_libretro.so in the runner's cores folder, then RetroArch's under
// the data folder, then Debian's libretro folder; empty when none has it, or when the name is
// empty or holds a path separator.
std::string findCoreDll(const std::string& core);

}  // namespace library
