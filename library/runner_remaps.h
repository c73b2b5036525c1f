#pragma once
// The runner's button layout per core, as the settings sync carries them.
#include <map>
#include <string>

namespace library {

// Where the runner keeps one "<core>.ini" per core.
inline constexpr const char* kRemapsFolder = "sdmc:/config/quorvex-pellion/remaps";

// "remap_<core>" := the layout value of every "<core>.ini" whose core name is 1 to 33
// lower-case letters, digits or '_'; other files are skipped.
std::map<std::string, std::string> loadRemaps();

}  // namespace library
