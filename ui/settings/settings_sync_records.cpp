/*
 * Turns the records of synced settings into lines of text and back, and decides which keys and
 * values may travel between device and account. Collecting and applying both load the whole map,
 * change it and write it back. Nothing is escaped, so the format relies on isTravellingValue
 * keeping tabs and line breaks out of values.
 */
#include "ui/settings/settings_sync_records.h"

#include <cstdio>
#include <cstring>

#include "library/file_numbers.h"
#include "library/remaps.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace ui {

SyncedSettings loadSettingsSync(bool* readable) {
    SyncedSettings records;
    // A line per synced setting.
    std::string text;
    const platform::StoredRead read =
        platform::readStoredText(platform::kSettingsSyncFile, text, platform::kSettingsFileBytes);
    // Callers stop on false: an empty map from an unreadable file would look like a first collect.
    if (readable) *readable = read.found != platform::FileFound::unreadable;
    for (std::string line : platform::splitLines(text)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const size_t first = line.find('\t');
        if (first == std::string::npos) continue;
        const size_t second = line.find('\t', first + 1);
        if (second == std::string::npos) continue;
        // "theme", "dark" and "1200" between tabs give the value "dark" with time 1200. A repeated
        // key keeps its last line.
        records[line.substr(0, first)] = {line.substr(first + 1, second - first - 1),
                                          library::leadingInt32(line.substr(second + 1))};
    }
    return records;
}

bool saveSettingsSync(const SyncedSettings& records) {
    std::string text;
    for (const auto& [key, record] : records) {
        text += key + "\t" + record.value + "\t" + std::to_string(record.time) + "\n";
    }
    return platform::replaceFileContents(platform::mapPath(platform::kSettingsSyncFile), text);
}

// applySyncedSettings expects the same order: key, value and time at fields 1, 2 and 3.
std::string syncedSettingLine(const std::string& key, const std::string& value, int32_t time) {
    return "#set\t" + key + "\t" + value + "\t" + std::to_string(time) + "\n";
}

bool isSyncedSettingKey(const std::string& key) {
    for (const char* synced : syncedSettingKeys) {
        if (key == synced) return true;
    }
    return false;
}

bool isTravellingValue(const std::string& value) {
    // At most 199 bytes; an empty value passes, so a cleared setting travels too.
    return value.size() < 200 && value.find_first_of("\t\r\n") == std::string::npos;
}

bool isPulledLayout(const std::string& key, const std::string& value) {
    const size_t prefix = std::strlen(remapKeyPrefix);
    if (key.size() <= prefix || key.compare(0, prefix, remapKeyPrefix) != 0) return false;
    // The rest of the key becomes a file name in writeLayoutFile, so it must be a known form of
    // core name.
    if (!library::isRemapCoreName(key.substr(prefix))) return false;
    // Only the shape is tested: 32 bytes, a colon, then 4 more.
    return value.size() == 37 && value[32] == ':';
}

}  // namespace ui
