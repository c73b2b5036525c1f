#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/file_numbers.h"
#include "library/remaps.h"
#include "library/unix_time.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "ui/session/app.h"
#include "ui/settings/settings_sync_records.h"
#include "ui/settings/settings_theme.h"

namespace ui {

namespace {

bool isRemapKey(const std::string& key) {
    return key.compare(0, std::strlen(remapKeyPrefix), remapKeyPrefix) == 0;
}

void writeLayoutFile(const std::string& core, const std::string& layout) {
    platform::makeDir(platform::kRunnerConfigFolder, 0777);
    platform::makeDir(platform::kRemapsFolder, 0777);
    platform::replaceFileContents(
        platform::mapPath(std::string(platform::kRemapsFolder) + "/" + core + ".ini"),
        "# Quorvex Pellion button layout (Controls in the pause menu)\nlayout = " + layout + "\n");
}

}  // namespace

std::string App::collectSettingsForSync() {
    // A settings.ini that can't be read would stamp every synced setting as emptied, and the
    // account would take that over the user's values on every device.
    if (settingsUnreadable()) return "";
    auto current = platform::readIni(platform::kSettingsFile, platform::kSettingsFileBytes);
    for (const auto& [key, layout] : library::loadRemaps()) current[key] = layout;
    // Change times that can't be read would make every setting a new change, or none.
    bool readable = true;
    SyncedSettings records = loadSettingsSync(&readable);
    if (!readable) return "";
    // On the very first collect the values are what this device had all along, not changes:
    // time 0 lets any value already on the account win.
    const bool hadRecords = !records.empty();
    const int32_t now = library::unixNow();

    std::vector<std::string> keys(syncedSettingKeys.begin(), syncedSettingKeys.end());
    for (const auto& entry : current) {
        if (isRemapKey(entry.first)) keys.push_back(entry.first);
    }
    std::string out;
    bool changed = false;
    for (const std::string& key : keys) {
        const auto found = current.find(key);
        const std::string value = found == current.end() ? std::string() : found->second;
        if (!isTravellingValue(value)) continue;
        if (value.empty() && isRemapKey(key)) continue;
        const auto record = records.find(key);
        if (record == records.end()) {
            records[key] = {value, hadRecords ? now : 0};
            changed = true;
        } else if (record->second.value != value) {
            record->second = {value, now};
            changed = true;
        }
        out += syncedSettingLine(key, value, records[key].time);
    }
    // Records of keys no longer collected (a removed remap file) stay as they are. Unchanged
    // records aren't written again: every start collects, and a write waits for the disk.
    if (changed) saveSettingsSync(records);
    account.setSettingsLines(out);
    return out;
}

bool App::applySyncedSettings(const std::vector<std::string>& lines) {
    // A settings.ini that can't be read can't be merged with, and isn't written over.
    if (lines.empty() || settingsUnreadable()) return false;
    auto current = platform::readIni(platform::kSettingsFile, platform::kSettingsFileBytes);
    const auto layouts = library::loadRemaps();
    bool readable = true;
    SyncedSettings records = loadSettingsSync(&readable);
    if (!readable) return false;
    bool changed = false;

    for (const std::string& line : lines) {
        const std::vector<std::string> fields = platform::splitFields(line, '\t');
        if (fields.size() < 4) continue;
        const std::string& key = fields[1];
        const std::string& value = fields[2];
        const int32_t time = library::leadingInt32(fields[3]);
        const bool isLayout = isPulledLayout(key, value);
        if (!isLayout && !isSyncedSettingKey(key)) continue;
        if (!isTravellingValue(value)) continue;
        SyncedSetting& record = records[key];
        // Later wins; equal times go to the account only while neither side has a time.
        if (time < record.time || (time == record.time && record.time != 0)) continue;
        const int32_t later = std::max(record.time, time);
        if (isLayout) {
            const auto layout = layouts.find(key);
            if (layout == layouts.end() || layout->second != value) {
                writeLayoutFile(key.substr(std::strlen(remapKeyPrefix)), value);
            }
            record = {value, later};
            continue;
        }
        const auto here = current.find(key);
        if ((here == current.end() ? std::string() : here->second) == value) {
            record = {value, later};
        } else {
            current[key] = value;
            record = {value, time};
            changed = true;
        }
    }
    saveSettingsSync(records);
    if (!changed) return false;

    std::string merged;
    for (const auto& [key, value] : current) merged += key + " = " + value + "\n";
    platform::replaceFileContents(platform::mapPath(platform::kSettingsFile), merged);

    const int32_t previous = themeIndex;
    loadSettings();
    takeSettingsTheme(*this, previous);
    saveSettings();
    return true;
}

}  // namespace ui
