// Draws a row of the session's screens into a 1280 x 720 window on $DISPLAY with the OpenGL
// renderer, with the fills over the white texel ("textured") or SDL's own ("plain") as the
// first argument says, and appends each screen's last frame, read back before its present, to
// the output file as RGBA bytes, rows top to bottom. The clock is this program's own: every
// frame is 16 ms after the one before, whatever the machine's speed, so that two runs draw the
// same frames, and the time of day stands still. Prints the renderer's name and the screens drawn;
// exits 1 when anything fails.
//
// The OpenGL driver keeps blocks it never frees until the process ends: this program leaves
// with _exit so that no leak check runs over them.
#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "library/system.h"
#include "platform/system_font.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/solid_fills.h"
#include "ui/media/picture_cache.h"
#include "ui/media/theme.h"
#include "ui/overlays/qr_encoder.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"

namespace {

uint32_t ticks = 100000;
std::vector<uint32_t> lastFrame(1280 * 720);
bool readFailed = false;

}  // namespace

// The program's clock: it moves only when a frame is presented.
extern "C" Uint32 SDLCALL SDL_GetTicks(void) {
    return ticks;
}

extern "C" Uint64 SDLCALL SDL_GetTicks64(void) {
    return ticks;
}

// The header's clock reads the time of day: one fixed instant, so that two runs a minute apart
// draw the same text.
extern "C" time_t time(time_t* at) noexcept {
    const time_t fixed = 1800000000;
    if (at) *at = fixed;
    return fixed;
}

extern "C" Uint64 SDLCALL SDL_GetPerformanceCounter(void) {
    return static_cast<Uint64>(ticks) * 1000;
}

extern "C" Uint64 SDLCALL SDL_GetPerformanceFrequency(void) {
    return 1000000;
}

// Each frame's pixels are read just before SDL presents it.
extern "C" void SDLCALL SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void(SDLCALL*)(SDL_Renderer*);
    static const Present sdlPresent =
        reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, lastFrame.data(),
                             1280 * 4) != 0) {
        readFailed = true;
    }
    sdlPresent(renderer);
    ticks += 16;
}

namespace {

using namespace ui;

SDL_Texture* solidTexture(SDL_Renderer* renderer, int w, int h, uint32_t colour, bool alpha) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, alpha ? 32 : 24, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (!surface) return nullptr;
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGBA(surface->format, colourRed(colour), colourGreen(colour),
                             colourBlue(colour), alpha ? 200 : 255));
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

struct Scene {
    const char* name;
    void (*set)(App& app);
};

void closeAll(App& app) {
    app.settingsOpen = false;
    app.gameOptionsOpen = false;
    app.qrOverlayOpen = false;
    app.toastText.clear();
    app.toastUntil = 0;
}

const Scene kScenes[] = {
    {"home carousel",
     [](App& app) {
         closeAll(app);
         displayOptions.homeLayout = HomeLayout::Carousel;
         app.screen = Screen::Home;
     }},
    {"home grid",
     [](App& app) {
         closeAll(app);
         displayOptions.homeLayout = HomeLayout::Grid;
         app.screen = Screen::Home;
     }},
    {"games, Vexa view",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Games;
         app.gamesView = GamesView::Vexa;
     }},
    {"games, grid view",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Games;
         app.gamesView = GamesView::Grid;
     }},
    {"games, shelf view",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Games;
         app.gamesView = GamesView::CollectorsShelf;
     }},
    {"game options",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Games;
         app.gamesView = GamesView::Grid;
         app.gameOptionsOpen = true;
     }},
    {"settings",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Home;
         app.settingsOpen = true;
     }},
    {"QR code",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Home;
         app.qrOverlayOpen = true;
         app.qrOverlayGuides = true;
         qrEncode("https://localhost/guides", app.overlayQr);
     }},
    {"toast",
     [](App& app) {
         closeAll(app);
         app.screen = Screen::Games;
         app.gamesView = GamesView::Vexa;
         app.toastText = "Box art: 12 pictures saved, 3 not found";
         app.toastUntil = ticks + 60000;
     }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) _exit(1);
    setTexturedFills(std::strcmp(argv[1], "textured") == 0);
    FILE* out = std::fopen(argv[2], "wb");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Window* window = SDL_CreateWindow("fills", 0, 0, 1280, 720, SDL_WINDOW_SHOWN);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (out == nullptr || renderer == nullptr) _exit(1);
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("%s\n", info.name);

    displayOptions.animations = Animations::Off;
    displayOptions.statusBar = true;
    applyCardSize(false);
    App app;
    app.renderer = renderer;
    if (platform::systemFont(app.fontData, 0) != 0 || !app.applyTheme(builtInTheme())) _exit(1);
    const uint32_t colours[] = {packedColour(200, 40, 40), packedColour(40, 160, 60),
                                packedColour(40, 80, 200), packedColour(220, 180, 30)};
    for (int i = 0; i < 4; ++i) {
        library::System system;
        system.name = "System " + std::to_string(i);
        system.romFolder = "sdmc:/roms/s" + std::to_string(i);
        system.emulator = "sdmc:/emulators/emu" + std::to_string(i) + ".exe";
        system.colour = colours[i];
        system.installed = true;
        for (int g = 0; g < 30; ++g) {
            const std::string title = "Game " + std::to_string(g) + " of system " +
                                      std::to_string(i) + " with a title that runs long";
            system.games.push_back({title + ".bin", title, i});
            // Covers opaque and translucent, as pictures come, on every other game.
            if (g % 2 == 0) {
                app.pictureCache[gamePictureKey(system.romFolder, "covers", title)] = {
                    solidTexture(renderer, 120, 160, colours[(i + g) % 4], g % 4 == 0), 0};
            }
        }
        app.systems.push_back(system);
    }
    rebuildShelf(app);

    for (const Scene& scene : kScenes) {
        scene.set(app);
        for (int frame = 0; frame < 4; ++frame) app.drawFrame();
        if (readFailed ||
            std::fwrite(lastFrame.data(), 4, lastFrame.size(), out) != lastFrame.size()) {
            _exit(1);
        }
        std::printf("%s\n", scene.name);
    }
    std::fflush(stdout);
    _exit(std::fclose(out) == 0 ? 0 : 1);
}
