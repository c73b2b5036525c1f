#include "ui/media/theme.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "library/colour_text.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace ui {

const TextColour textColours[kTextColourCount] = {
    {"Theme", ""},
    {"Quorvex white", "#F4EEFF"},
    {"Pure white", "#FFFFFF"},
    {"Quorvex purple", "#CC77FF"},
    {"Galaxy blue", "#7B8CFF"},
    {"Aurora green", "#5CFFB0"},
    {"Gold", "#FFD447"},
    {"Neon pink", "#FF7EB6"},
    {"Ice", "#6FE3FF"},
    {"Peach", "#FFB070"},
};

Theme builtInTheme() {
    Theme theme;
    theme.name = "Quorvex (built-in)";
    theme.defaultFont = platform::kRegularFontFile;
    theme.defaultBoldFont = platform::kBoldFontFile;
    theme.titleFont = platform::kTitleFontFile;
    theme.author = "The Quorvex team";
    return theme;
}

namespace {

// The value's leading integer as atoi reads it, held within int's range.
int leadingInt(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Relative and without a ".." step: the path stays inside the theme's folder.
bool staysInsideFolder(const std::string& value) {
    return value[0] != '/' && !platform::hasParentStep(value);
}

// The folder name becomes the theme's id, which settings.ini stores as "theme = <id>": a
// control byte in it would break that line.
bool usableFolderName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name[0] == '_') return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A theme's colours, fonts and files: some dozens of keys.
constexpr size_t kThemeFileBytes = 64 * 1024;

bool isPresentButNotFile(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0 && !status.isFile;
}

}  // namespace

std::string themeFilePath(const std::map<std::string, std::string>& values,
                          const std::string& folder, const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end() || found->second.empty()) return "";
    if (!staysInsideFolder(found->second)) return "";
    return folder + "/" + found->second;
}

Theme themeFromIni(const std::string& id, const std::map<std::string, std::string>& values) {
    Theme theme = builtInTheme();
    theme.id = id;
    const auto value = [&](const char* key) -> const std::string* {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    };
    const std::string* name = value("name");
    theme.name = name ? *name : id;
    const std::string* author = value("author");
    theme.author = author ? *author : "";

    const std::pair<const char*, uint32_t Theme::*> colours[] = {
        {"bg_top", &Theme::bgTop},     {"bg_bottom", &Theme::bgBottom}, {"text", &Theme::text},
        {"text_dim", &Theme::textDim}, {"accent", &Theme::accent},      {"select", &Theme::select},
        {"panel", &Theme::panel},      {"card_text", &Theme::cardText},
    };
    for (const auto& [key, field] : colours) {
        if (const std::string* text = value(key)) {
            theme.*field = library::parseHexColour(*text, theme.*field);
        }
    }
    // Every number is held to what its use allows: the radius grows by a few pixels for the
    // selection frame, and no corner can be rounder than half the 720-pixel screen.
    if (const std::string* text = value("radius")) {
        theme.radius = std::clamp(leadingInt(*text), 0, kLargestRadius);
    }
    if (const std::string* text = value("tint_with_system")) {
        theme.tintWithSystem = platform::lowerCased(*text) == "true";
    }
    if (const std::string* text = value("background_dim")) {
        theme.backgroundDim = std::clamp(leadingInt(*text), 0, 255);
    }
    if (const std::string* text = value("music_volume")) {
        theme.musicVolume = std::clamp(leadingInt(*text), 0, 100);
    }

    const std::string folder = std::string(platform::kThemesFolder) + "/" + id;
    const std::pair<const char*, std::string Theme::*> files[] = {
        {"background", &Theme::background}, {"font", &Theme::font},
        {"font_bold", &Theme::fontBold},    {"music", &Theme::music},
        {"sound_move", &Theme::soundMove},  {"sound_select", &Theme::soundSelect},
        {"sound_back", &Theme::soundBack},
    };
    for (const auto& [key, field] : files) {
        std::string path = themeFilePath(values, folder, key);
        // A folder, FIFO or device under a file name would block or confuse the loaders.
        if (!path.empty() && isPresentButNotFile(path)) path.clear();
        theme.*field = path;
    }
    return theme;
}

std::vector<Theme> loadThemes() {
    std::vector<Theme> themes{builtInTheme()};
    DIR* folder = platform::openDir(platform::kThemesFolder);
    if (!folder) return themes;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (!usableFolderName(name)) continue;
        if (platform::isPlainFile(std::string(platform::kThemesFolder) + "/" + name + "/theme.ini",
                                  kThemeFileBytes)) {
            names.push_back(name);
        }
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string ini = std::string(platform::kThemesFolder) + "/" + name + "/theme.ini";
        themes.push_back(themeFromIni(name, platform::readIni(ini, kThemeFileBytes)));
    }
    return themes;
}

}  // namespace ui
