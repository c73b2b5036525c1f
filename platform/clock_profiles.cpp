/*
 * Maps clock profile numbers to labels and keys, and keys back to numbers, through one table.
 */
#include "platform/clock_profiles.h"

namespace platform {

namespace {

struct ClockProfileRow {
    const char* label;
    const char* key;
};

// A profile's number is its row index, so reordering the rows changes what a number means.
constexpr ClockProfileRow kClockProfiles[] = {
    {"Default", ""}, {"Stock", "stock"}, {"Eco", "eco"}, {"Boost", "boost"}, {"Max", "max"}};
constexpr int kClockProfileCount = sizeof kClockProfiles / sizeof kClockProfiles[0];

// With five rows, -1 or 5 falls back to row 0, so no index leaves the table.
const ClockProfileRow& rowOf(ClockProfile profile) {
    return kClockProfiles[profile >= 0 && profile < kClockProfileCount ? profile : 0];
}

}  // namespace

std::string clockProfileLabel(ClockProfile profile) {
    return rowOf(profile).label;
}

std::string clockProfileKey(ClockProfile profile) {
    return rowOf(profile).key;
}

ClockProfile parseClockProfile(const std::string& key) {
    // Row 0 is skipped because it is the answer anyway when nothing matches.
    for (int profile = 1; profile < kClockProfileCount; ++profile) {
        if (key == kClockProfiles[profile].key) return profile;
    }
    return 0;
}

const std::vector<ClockProfile>& availableClockProfiles() {
    static const std::vector<ClockProfile> profiles = {0};
    return profiles;
}

void restoreClocks() {}

bool applyClockProfile(ClockProfile, std::string& error) {
    error = "not on PC";
    return false;
}

}  // namespace platform
