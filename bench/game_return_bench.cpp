// The return from a game: from the moment the emulator exits to the next UI session's first
// frame, with 50,000 games over 20 systems, on a private X display with the renderer the
// session picks by default (OpenGL where the machine has it) and with SDL's software
// renderer. The session loop runs in this process as main() runs it; the emulator is this
// program again, which stamps the monotonic clock into a file as it exits.
//
// The time reported is the whole return. Its split comes from the next session's log: the
// window (from the session's start to its window, SDL's video start included), the renderer
// (the OpenGL context, on OpenGL), and the rest: from the emulator's exit to the session's
// start, from the renderer to the frame loop (settings, themes, the scan of the games), and
// the first frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "bench/session_in_process.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace qxbench;

constexpr const char* kExitStampVariable = "QX_BENCH_EMULATOR_EXIT_STAMP";
constexpr int kSystems = 20;
constexpr int kGames = 50000;

// Run as the emulator: the monotonic time of the exit, written whole under its final name.
int actAsEmulator(const char* stampPath) {
    const std::string temporary = std::string(stampPath) + ".tmp";
    {
        std::ofstream out(temporary);
        char text[64];
        std::snprintf(text, sizeof text, "%.6f\n", monotonicSeconds());
        out << text;
    }
    std::rename(temporary.c_str(), stampPath);
    return 0;
}

std::vector<int> gamesPerSystem() {
    return std::vector<int>(kSystems, kGames / kSystems);
}

struct ReturnSplit {
    double total = 0;
    double window = 0;
    double renderer = 0;
    double toSession = 0;   // emulator exit to "starting Quorvex"
    double toLoop = 0;      // renderer to "main loop starting"
    double firstFrame = 0;  // "main loop starting" to the first frame
};

std::map<int64_t, std::pair<std::string, ReturnSplit>> summary;

ReturnSplit medianSplit(const std::vector<ReturnSplit>& splits) {
    const auto median = [&](double ReturnSplit::*part) {
        std::vector<double> values;
        for (const ReturnSplit& split : splits) values.push_back(split.*part);
        return medianOf(values);
    };
    return {median(&ReturnSplit::total),    median(&ReturnSplit::window),
            median(&ReturnSplit::renderer), median(&ReturnSplit::toSession),
            median(&ReturnSplit::toLoop),   median(&ReturnSplit::firstFrame)};
}

void GameReturn(benchmark::State& state) {
    static qxtest::XvfbServer xvfb;
    if (!xvfb.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    static BenchAppFolder folder(gamesPerSystem(), self);
    const bool software = state.range(0) == 1;
    setSessionEnvironment(xvfb.display(), folder, software);
    const fs::path stamp = folder.root / "emulator-exit";
    setenv(kExitStampVariable, stamp.c_str(), 1);

    std::vector<ReturnSplit> splits;
    std::string renderer;
    for (auto _ : state) {
        startUpHere(folder);
        fs::remove(stamp);
        double firstFrameAt = -1;
        std::thread driver([&] {
            const std::string& display = xvfb.display();
            if (waitForPresentAfter(presentsSoFar(), 60) >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                // The first home entry (its games), then its first game.
                pressKey(display, "Return");
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                pressKey(display, "Return");
                const double deadline = monotonicSeconds() + 60;
                while (!fs::exists(stamp) && monotonicSeconds() < deadline) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                if (fs::exists(stamp)) {
                    firstFrameAt = waitForPresentAfter(presentsSoFar(), 60);
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
            }
            if (firstFrameAt >= 0) {
                pressKey(display, "ctrl+q");
            } else {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        });
        runSessionLoopHere();
        driver.join();
        const std::string log = readText(folder.logFile());
        if (firstFrameAt < 0) {
            state.SkipWithError("no game ran, or no frame after it");
            return;
        }
        renderer = rendererOfLog(log);
        const double exitAt = std::atof(readText(stamp).c_str());
        // The log's times are seconds since it opened, on the same monotonic clock.
        const auto onLogClock = [](double monotonic) {
            return static_cast<uint32_t>(static_cast<uint64_t>(monotonic * 1000)) -
                   platform::logOpenTick;
        };
        const double startedAt = logTime(log, "starting Quorvex", 2);
        const double windowAt = logTime(log, "window: ", 2);
        const double rendererAt = logTime(log, "renderer: ", 2);
        const double loopAt = logTime(log, "main loop starting", 2);
        ReturnSplit split;
        split.total = firstFrameAt - exitAt;
        split.toSession = startedAt - onLogClock(exitAt) / 1000.0;
        split.window = windowAt - startedAt;
        split.renderer = rendererAt - windowAt;
        split.toLoop = loopAt - rendererAt;
        split.firstFrame = onLogClock(firstFrameAt) / 1000.0 - loopAt;
        state.SetIterationTime(split.total);
        splits.push_back(split);
    }
    const ReturnSplit median = medianSplit(splits);
    state.SetLabel(renderer);
    state.counters["window_ms"] = median.window * 1000;
    state.counters["renderer_ms"] = median.renderer * 1000;
    state.counters["rest_ms"] = (median.total - median.window - median.renderer) * 1000;
    summary[state.range(0)] = {renderer, median};
}

BENCHMARK(GameReturn)
    ->ArgName("software")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* stamp = std::getenv(kExitStampVariable)) return actAsEmulator(stamp);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [software, entry] : summary) {
        const ReturnSplit& s = entry.second;
        std::printf(
            "return from a game, %s renderer, median: %.0f ms = window %.0f ms + renderer %.0f "
            "ms + the rest %.0f ms (to the session's start %.0f ms, settings, themes and scan "
            "%.0f ms, first frame %.0f ms)\n",
            entry.first.c_str(), s.total * 1000, s.window * 1000, s.renderer * 1000,
            (s.total - s.window - s.renderer) * 1000, s.toSession * 1000, s.toLoop * 1000,
            s.firstFrame * 1000);
    }
    return 0;
}
