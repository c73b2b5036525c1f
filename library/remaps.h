#pragma once
// The Pellion runner's button layouts, one remap file per core, as synced setting values.
#include <map>
#include <string>

namespace library {

// "remap_" + core name -> the `layout` value of that core's remap file. Only files named
// "<core>.ini" with a core name the runner accepts count; a missing folder gives an empty map.
std::map<std::string, std::string> loadRemaps();

// 1 to 33 bytes, each a-z, 0-9 or '_': the names the runner gives its remap files.
bool isRemapCoreName(const std::string& name);

}  // namespace library
