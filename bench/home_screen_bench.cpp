// Frame time of the home screen with 20 systems, each showing the fan of its first three
// covers, drawn by SDL's software renderer into a 1280 x 720 surface: the whole frame as the
// frame loop draws it (timing, caches, background, the home screen, the toast, present), with
// the selection moving on every tenth frame so that the carousel keeps easing. The limiter is
// kept out, so the time is the drawing alone. Counters: median and 99th percentile in ms.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "bench/screen_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/system_font.h"
#include "ui/drawing/draw_caches.h"
#include "ui/media/picture_cache.h"
#include "ui/screens/card_metrics.h"
#include "ui/session/app.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

constexpr int kSystems = 20;
constexpr int kGamesPerSystem = 40;

struct HomeBench {
    std::string root;
    std::vector<uint8_t> fontBytes;
    SDL_Surface* surface = nullptr;
    std::vector<SDL_Texture*> covers;
    App app;

    explicit HomeBench(Uint32 screenFormat) {
        // As the session sets them before it makes its renderer and textures.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        openBenchScreen(app, surface, root, fontBytes, screenFormat);
        SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_BLEND);
        applyCardSize(true);
        app.tvLayout = true;

        for (int s = 0; s < kSystems; ++s) {
            // Three covers of its own colour per system, already decoded into the cache.
            std::vector<SDL_Texture*> own;
            for (int c = 0; c < 3; ++c) {
                SDL_Surface* art =
                    SDL_CreateRGBSurfaceWithFormat(0, 300, 420, 32, SDL_PIXELFORMAT_RGBA32);
                SDL_FillRect(art, nullptr,
                             SDL_MapRGBA(art->format, 40 + s * 9, 60 + c * 50, 200 - s * 7, 255));
                own.push_back(SDL_CreateTextureFromSurface(app.renderer, art));
                SDL_FreeSurface(art);
            }
            covers.insert(covers.end(), own.begin(), own.end());
            library::System system;
            system.name = "System Number " + std::to_string(s);
            system.romFolder = "sdmc:/roms/system" + std::to_string(s);
            system.colour = packedColour(40 + s * 9, 200 - s * 7, 90);
            system.installed = true;
            for (int g = 0; g < kGamesPerSystem; ++g) {
                const std::string title = "Some Game Title (USA) " + std::to_string(g);
                system.games.push_back({title + ".gba", title, s});
                app.pictureCache[gamePictureKey(system.romFolder, "covers", title)] = {own[g % 3],
                                                                                       0};
            }
            app.systems.push_back(std::move(system));
        }
        rebuildShelf(app);
        app.screen = Screen::Home;
        app.lastDrawnView = Screen::Home;
    }
    ~HomeBench() {
        // The cache's entries share the covers, which go once each.
        app.pictureCache.clear();
        for (SDL_Texture* cover : covers) SDL_DestroyTexture(cover);
        closeBenchScreen(app, surface, root);
    }
};

void HomeScreenFrame(benchmark::State& state) {
    HomeBench bench(benchScreenFormat(state.range(1)));
    App& app = bench.app;
    displayOptions = DisplayOptions{};
    displayOptions.homeLayout = static_cast<HomeLayout>(state.range(0));
    std::vector<double> frames;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 10 == 0) {
            app.shelfSelection = (app.shelfSelection + 1) % static_cast<int>(app.shelf.size());
        }
        if (frame % 120 == 0) toast(app, "Downloaded box art for 3 games");
        app.fastFrames = 0;
        const auto start = std::chrono::steady_clock::now();
        app.drawFrame();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p99_ms"] = percentile(frames, 0.99);
}

}  // namespace

// Layout 0 carousel, 1 grid; screen 0 RGBA32, 1 RGB888.
BENCHMARK(HomeScreenFrame)
    ->ArgNames({"layout", "screen"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

BENCHMARK_MAIN();
