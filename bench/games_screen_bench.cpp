// Frame time of the games screen scrolling through a system of 10,000 games that all have
// covers, in each of its three views, drawn by SDL's software renderer into a 1280 x 720
// surface. Each frame moves the cursor by one game, so the lists keep scrolling; the
// counters give the median and the 99th percentile of the frames in milliseconds.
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
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

constexpr int gameCount = 10000;

struct GamesBench {
    std::string root;
    std::vector<uint8_t> fontBytes;
    SDL_Surface* surface = nullptr;
    SDL_Texture* cover = nullptr;
    App app;

    explicit GamesBench(Uint32 screenFormat) {
        openBenchScreen(app, surface, root, fontBytes, screenFormat);
        applyCardSize(true);
        app.tvLayout = true;

        // One 300 x 420 cover shared by every game, already in the picture cache.
        SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, 300, 420, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(art, nullptr, SDL_MapRGBA(art->format, 180, 90, 40, 255));
        cover = SDL_CreateTextureFromSurface(app.renderer, art);
        SDL_FreeSurface(art);

        library::System system;
        system.name = "Game Boy Advance";
        system.romFolder = "sdmc:/roms/gba";
        system.installed = true;
        for (int i = 0; i < gameCount; ++i) {
            const std::string title = "Some Game Title (USA) " + std::to_string(i);
            system.games.push_back({title + ".gba", title, 0});
            app.pictureCache[gamePictureKey(system.romFolder, "covers", title)] = {cover, 0};
            if (i % 7 == 0) app.library.entries[system.romFolder + "/" + title + ".gba"].fav = true;
        }
        app.systems.push_back(std::move(system));
        app.shelf = {0};
        app.screen = Screen::Games;
    }
    ~GamesBench() {
        // Every entry shares the one cover texture, which goes once.
        app.pictureCache.clear();
        SDL_DestroyTexture(cover);
        closeBenchScreen(app, surface, root);
    }
};

void GamesScreenScroll(benchmark::State& state) {
    GamesBench bench(benchScreenFormat(state.range(1)));
    App& app = bench.app;
    app.gamesView = static_cast<GamesView>(state.range(0));
    displayOptions = DisplayOptions{};
    app.animationScale = 1;
    library::System& system = app.systems[0];
    std::vector<double> frames;
    uint32_t ticks = 1000;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(app.renderer, 20, 12, 40, 255);
        SDL_RenderClear(app.renderer);
        ++app.frameCounter;
        drawGamesAt(app, ticks);
        SDL_RenderFlush(app.renderer);
        app.trimTextCache();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        system.selected = (system.selected + 1) % gameCount;
        ticks += 16;
    }
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p99_ms"] = percentile(frames, 0.99);
}

}  // namespace

// View 0 Vexa, 1 grid, 2 collector's shelf; screen 0 RGBA32, 1 RGB888.
BENCHMARK(GamesScreenScroll)
    ->ArgNames({"view", "screen"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

BENCHMARK_MAIN();
