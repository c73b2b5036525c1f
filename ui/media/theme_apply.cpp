#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "library/colour_text.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/system_font.h"
#include "ui/media/picture_decode.h"
#include "ui/session/app.h"

namespace ui {

namespace {

// Each font slot's size and face: regular, bold, or the title's (the built-in theme's title
// font at its own size, else bold at the slot's size).
enum class FontFace { Regular, Bold, Title };
struct FontSlot {
    int size;
    FontFace face;
    int titleFontSize = 0;
};
constexpr FontSlot kFontSlots[kFontCount] = {{22, FontFace::Regular},
                                             {28, FontFace::Bold},
                                             {44, FontFace::Title, 38},
                                             {19, FontFace::Regular},
                                             {40, FontFace::Title, 34}};

// Only regular files count: a FIFO under a font's name would block the UI thread.
bool fileExists(const std::string& path) {
    platform::FileStat status;
    return !path.empty() && platform::statPath(path.c_str(), &status) == 0 && status.isFile;
}

// openFont takes regular files alone, and logs what else is there.
TTF_Font* openFontFile(const std::string& path, int size) {
    return path.empty() ? nullptr : platform::openFont(path.c_str(), size);
}

TTF_Font* openSystemFont(const platform::FontData& data, int size) {
    if (!data.data || data.size == 0) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(data.data, static_cast<int>(data.size));
    if (!stream) return nullptr;
    return TTF_OpenFontRW(stream, 1, size);  // the font closes the stream
}

}  // namespace

bool App::applyTheme(const Theme& chosen) {
    Theme t = chosen;
    if (textColour >= 1 && textColour < kTextColourCount) {
        t.text = library::parseHexColour(textColours[textColour].colour, t.text);
        const uint32_t r = t.text & 0xFF, g = (t.text >> 8) & 0xFF, b = (t.text >> 16) & 0xFF;
        t.textDim = packedColour(r * 7 / 10, g * 7 / 10, b * 7 / 10);
    }
    const bool fontSetting = !fontName.empty();
    bool markedCustom = false;
    if (fontSetting) {
        t.font = fontName == "switch" ? "" : std::string(platform::kFontsFolder) + "/" + fontName;
        t.fontBold.clear();
        if (t.id.empty()) {
            t.id = "custom-font";
            markedCustom = true;
        }
    }
    theme = t;
    // Only the mark made above is undone, so a folder theme really named "custom-font" keeps
    // its id.
    if (markedCustom) theme.id.clear();

    clearTextCaches();
    closeFonts();

    const bool builtInFonts = t.id.empty();
    const std::string regular = builtInFonts ? t.defaultFont : t.font;
    const std::string bold = builtInFonts ? t.defaultBoldFont : t.fontBold;
    const bool folderThemeOwnFonts = !builtInFonts && !fontSetting;
    for (int slot = 0; slot < kFontCount; ++slot) {
        const FontSlot& wanted = kFontSlots[slot];
        const int size = wanted.size;
        const bool boldFace = wanted.face != FontFace::Regular;
        TTF_Font* font = nullptr;
        if (wanted.face == FontFace::Title && builtInFonts) {
            font = openFontFile(t.titleFont, wanted.titleFontSize);
        }
        if (!font && boldFace) font = openFontFile(bold, size);
        if (!font) {
            font = openFontFile(regular, size);
            if (font && boldFace && !folderThemeOwnFonts) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        }
        if (!font) {
            font = openSystemFont(fontData, size);
            if (!font) return false;
            if (boldFace && fontSetting) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        }
        fonts[slot] = font;
        // The fallbacks at the slot's size; the bold slots draw them bold too.
        for (const platform::FontData& fallback : platform::fallbackFonts()) {
            TTF_Font* extra = openSystemFont(fallback, size);
            if (!extra) continue;
            if (boldFace) TTF_SetFontStyle(extra, TTF_STYLE_BOLD);
            fallbackFonts[slot].push_back(extra);
        }
    }

    if (backgroundTexture) SDL_DestroyTexture(backgroundTexture);
    backgroundTexture = nullptr;
    if (renderer && fileExists(t.background)) {
        // A picture refused by its header leaves the theme without a background.
        SDL_Surface* picture = loadPicture(t.background, kBackgroundCap, "theme background");
        if (picture) {
            backgroundTexture = SDL_CreateTextureFromSurface(renderer, picture);
            SDL_FreeSurface(picture);
        }
    }
    return true;
}

}  // namespace ui
