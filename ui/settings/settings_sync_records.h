#pragma once
// Per synced setting, the value last seen on this device and when it last changed
// (settings-sync.ini), and the "#set" lines that carry them to and from the account.
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace ui {

struct SyncedSetting {
    std::string value;
    int32_t time = 0;  // Unix seconds of the last change known here; 0 = none recorded yet
};
using SyncedSettings = std::map<std::string, SyncedSetting>;

// The keys of settings.ini that travel with the account, in the order their lines are sent.
// The rest (shelf, store_catalog, font, crash_notice, perf_overlay, account_ask_at,
// account_ask) stay on the device.
inline constexpr std::array<const char*, 21> syncedSettingKeys = {
    "theme",          "show_all",    "sounds",      "music",       "layout",
    "media",          "auto_update", "auto_boxart", "skip_bios",   "text_color",
    "crash_reports",  "usage_stats", "view",        "card_size",   "animations",
    "background_art", "vexa_line",   "status_bar",  "home_layout", "game_details",
    "home_animation"};

// Key prefix of a core's button layout in the runner.
inline constexpr const char* remapKeyPrefix = "remap_";

// settings-sync.ini; a missing file gives an empty map. `readable` (when given) is false when the
// file is there but can't be read (not a plain file, beyond its bound, its permissions): its
// change times are unknown, and it is never written over.
SyncedSettings loadSettingsSync(bool* readable = nullptr);
// Replaces settings-sync.ini whole; false (the old file kept) when it could not be written.
bool saveSettingsSync(const SyncedSettings& records);

// "#set\t<key>\t<value>\t<time>\n".
std::string syncedSettingLine(const std::string& key, const std::string& value, int32_t time);

bool isSyncedSettingKey(const std::string& key);
// A value that may travel: shorter than 200 bytes, without TAB, CR or LF.
bool isTravellingValue(const std::string& value);
// A pulled "remap_<core>" key and layout the runner would accept: a valid core name and a
// layout of exactly 37 bytes with ':' as its 33rd.
bool isPulledLayout(const std::string& key, const std::string& value);

}  // namespace ui
