// settings.ini and theme.ini: key = value files that a user edits or a theme download brings;
// every number and name they give is read into the settings and the theme.
#include <cstdint>
#include <string>

#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tests/fuzz/fuzz_folders.h"
#include "ui/media/theme.h"
#include "ui/session/app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qxfuzz::writeDataFile("config/quorvex/settings.ini", text);
    qxfuzz::writeDataFile("config/quorvex/themes/fuzz/theme.ini", text);

    ui::App app;
    app.loadSettings();

    const auto values = platform::readIni("sdmc:/config/quorvex/themes/fuzz/theme.ini");
    const ui::Theme theme = ui::themeFromIni("fuzz", values);
    qxfuzz::check(theme.radius >= 0 && theme.radius <= ui::kLargestRadius, "radius in range");
    qxfuzz::check(theme.musicVolume >= 0 && theme.musicVolume <= 100, "volume in range");
    qxfuzz::check(theme.backgroundDim >= 0 && theme.backgroundDim <= 255, "dim in range");
    for (const char* key : {"background", "font", "font_bold", "music", "sound_move"}) {
        const std::string path = ui::themeFilePath(values, "sdmc:/config/quorvex/themes/fuzz", key);
        qxfuzz::check(!platform::hasParentStep(path), "theme files stay in their folder");
    }
    return 0;
}
