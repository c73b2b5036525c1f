#pragma once
// Shared by the frame-time benchmarks of the screens.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/system_font.h"
#include "ui/drawing/draw_caches.h"
#include "ui/session/app.h"

// The screens are drawn into 0: the RGBA32 surface of the pixel tests, or 1: RGB888, the
// surface of an X11 window at depth 24, which the software renderer draws on in the program.
inline Uint32 benchScreenFormat(int64_t index) {
    return index == 1 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32;
}

inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[at];
}

// Makes what a screen benchmark draws with: a temporary data folder (root), SDL_ttf, a 1280 x 720
// surface of the format drawn by SDL's software renderer, the system font's bytes as every
// font's last fallback, and the built-in theme.
inline void openBenchScreen(ui::App& app, SDL_Surface*& surface, std::string& root,
                            std::vector<uint8_t>& fontBytes, Uint32 screenFormat) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    std::filesystem::create_directories(root + "/data/config/quorvex");
    platform::platformSetFoldersForTest(root, root + "/data");
    TTF_Init();
    surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, screenFormat);
    app.renderer = SDL_CreateSoftwareRenderer(surface);
    platform::readFontFile({platform::kSystemFontFallback}, fontBytes);
    app.fontData.data = fontBytes.data();
    app.fontData.size = static_cast<uint32_t>(fontBytes.size());
    app.applyTheme(ui::builtInTheme());
}

// Releases what a screen benchmark made: the text textures, the fonts, the renderer and its
// caches, the screen surface and the temporary folders. The caller has destroyed the picture
// textures it shares between cache entries and emptied the picture cache.
inline void closeBenchScreen(ui::App& app, SDL_Surface* surface, const std::string& root) {
    app.clearTextCaches();
    app.closeFonts();
    SDL_DestroyRenderer(app.renderer);
    ui::forgetRendererCaches();
    SDL_FreeSurface(surface);
    TTF_Quit();
    platform::platformSetFoldersForTest("", "");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
