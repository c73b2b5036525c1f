#pragma once
// Clock profiles of games. The PC has no clock service: only Default exists, and applying a
// profile always declines.
#include <string>
#include <vector>

namespace platform {

// 0 Default (key ""), 1 Stock, 2 Eco, 3 Boost, 4 Max; any other value reads as 0.
using ClockProfile = int;

// "Default", "Stock", "Eco", "Boost" or "Max".
std::string clockProfileLabel(ClockProfile profile);
// The profile whose key equals the text exactly (lower case, no blanks), else 0.
ClockProfile parseClockProfile(const std::string& key);
// "", "stock", "eco", "boost" or "max".
std::string clockProfileKey(ClockProfile profile);
// The profiles the user may choose: the same process-wide list on every call, holding only 0.
const std::vector<ClockProfile>& availableClockProfiles();
// Does nothing on the PC.
void restoreClocks();
// Sets error to "not on PC" and returns false.
bool applyClockProfile(ClockProfile profile, std::string& error);

}  // namespace platform
