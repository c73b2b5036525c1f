// Laying out a Store module whose description is one word (no blanks) of 1, 10, 100 and 400 KB,
// with the built-in theme's fonts. StoreFirstFrame is the frame in which the module shows: the
// Store screen drawn by SDL's software renderer with no layout cached, its description box
// among them; its time must stay under a frame (16.7 ms) for 400 KB. AllLinesOfAWord breaks the
// whole word into the lines of that box's width, which grows in proportion to the word's length.
// Each prints the median time in milliseconds and the fitted growth.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "bench/screen_bench.h"

#include <chrono>
#include <string>
#include <vector>

#include "ui/session/app.h"

namespace {

using namespace ui;

constexpr double frameMs = 1000.0 / 60;
// The Store's details panel: its text boxes are this wide.
constexpr int descriptionWidth = 452;

// "Quorvex" over and over, cut to the length.
std::string oneWord(size_t bytes) {
    std::string word;
    while (word.size() < bytes) word += "Quorvex";
    word.resize(bytes);
    return word;
}

struct StoreBench {
    std::string root;
    std::vector<uint8_t> fontBytes;
    SDL_Surface* surface = nullptr;
    App app;

    explicit StoreBench(const std::string& description) {
        openBenchScreen(app, surface, root, fontBytes, SDL_PIXELFORMAT_RGBA32);
        store::StoreModule module;
        module.id = module.name = "Pellion";
        module.kind = "github";
        module.source = "quorvex/pellion";
        module.dest = "sdmc:/emulators/pellion/pellion";
        module.desc = description;
        module.license = "GPL-2.0";
        module.systems = "Game Boy Advance";
        app.store.modules.push_back(module);
        app.screen = Screen::Store;
    }
    ~StoreBench() { closeBenchScreen(app, surface, root); }
};

void report(benchmark::State& state, const std::vector<double>& times) {
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["of_a_frame"] = percentile(times, 0.5) / frameMs;
    state.SetComplexityN(state.range(0) * 1024);
}

void StoreFirstFrame(benchmark::State& state) {
    StoreBench bench(oneWord(static_cast<size_t>(state.range(0)) * 1024));
    App& app = bench.app;
    // The first frame renders the lines' textures too; only the layouts are forgotten after it.
    app.drawStore();
    std::vector<double> times;
    for (auto _ : state) {
        app.lineCache.clear();
        const auto start = std::chrono::steady_clock::now();
        app.drawStore();
        SDL_RenderFlush(app.renderer);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    report(state, times);
}

void AllLinesOfAWord(benchmark::State& state) {
    StoreBench bench("");
    App& app = bench.app;
    const std::string word = oneWord(static_cast<size_t>(state.range(0)) * 1024);
    std::vector<double> times;
    for (auto _ : state) {
        app.lineCache.clear();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(app.textLines(0, word, descriptionWidth, 0).size());
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    report(state, times);
}

}  // namespace

// The word's length in KB.
void wordLengths(benchmark::internal::Benchmark* family) {
    family->ArgName("kb")->Args({1})->Args({10})->Args({100})->Args({400});
    family->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(StoreFirstFrame)->Apply(wordLengths);
BENCHMARK(AllLinesOfAWord)->Apply(wordLengths);

BENCHMARK_MAIN();
