// The settings-sync records: settings-sync.ini on this device and the "#set" lines the account
// pulls from other devices, merged into settings.ini and the runner's button layouts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_utils.h"
#include "tests/fuzz/fuzz_folders.h"
#include "ui/session/app.h"
#include "ui/settings/settings_sync_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qxfuzz::emptyFolder(qxfuzz::dataFolder());
    qxfuzz::writeDataFile("config/quorvex/settings-sync.ini", text);
    qxfuzz::writeDataFile("config/quorvex/settings.ini", "theme = \nsounds = true\nview = 1\n");

    for (const auto& [key, record] : ui::loadSettingsSync()) {
        ui::isPulledLayout(key, record.value);
        ui::isTravellingValue(record.value);
    }
    std::vector<std::string> lines;
    platform::forEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    ui::App app;
    app.loadSettings();
    app.applySyncedSettings(lines);
    // What was merged reads back as settings, and is collected again for the next push.
    app.loadSettings();
    app.collectSettingsForSync();
    return 0;
}
