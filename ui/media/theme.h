#pragma once
// One theme: colours, corner radius, fonts, background picture, music and interface sounds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ui {

// Packed colour with red in the lowest byte: 0xAABBGGRR.
constexpr uint32_t packedColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

struct Theme {
    std::string id;  // folder name under the themes folder; empty for the built-in theme
    std::string name;
    std::string defaultFont;
    std::string defaultBoldFont;
    std::string titleFont;
    std::string author;
    uint32_t bgTop = packedColour(23, 12, 41);
    uint32_t bgBottom = packedColour(14, 8, 24);
    uint32_t text = packedColour(244, 238, 255);
    uint32_t textDim = packedColour(169, 156, 196);
    uint32_t accent = packedColour(204, 119, 255);
    uint32_t select = packedColour(204, 119, 255);
    uint32_t panel = packedColour(26, 16, 41, 240);
    uint32_t cardText = packedColour(255, 255, 255);
    int radius = 22;  // 0 to kLargestRadius
    bool tintWithSystem = false;
    std::string background;
    std::string font;
    std::string fontBold;
    std::string music;
    std::string soundMove;
    std::string soundSelect;
    std::string soundBack;
    int musicVolume = 45;     // 0 to 100
    int backgroundDim = 110;  // 0 to 255
};

inline constexpr int kLargestRadius = 360;

// The built-in theme: always first in the theme list.
Theme builtInTheme();

// The built-in theme, then every folder under sdmc:/config/quorvex/themes that holds a
// theme.ini, in byte order of the folder names.
std::vector<Theme> loadThemes();

// folder + "/" + the key's value; empty when the value is empty or missing, and also when it
// would lead outside the theme's folder (an absolute path or a ".." step in it): themes are
// downloaded, and their files are read as pictures, fonts and music.
std::string themeFilePath(const std::map<std::string, std::string>& values,
                          const std::string& folder, const std::string& key);

// One of the named text colours that the text_color setting picks by name.
struct TextColour {
    const char* name;
    const char* colour;  // #RRGGBB; empty for "Theme", which keeps the theme's own colours
};
inline constexpr int kTextColourCount = 10;
extern const TextColour textColours[kTextColourCount];

// The theme with its theme.ini values applied over the built-in ones; `id` is the folder name.
Theme themeFromIni(const std::string& id, const std::map<std::string, std::string>& values);

}  // namespace ui
