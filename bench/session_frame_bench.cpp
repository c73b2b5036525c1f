// What a frame of the real UI session costs its main thread, on a private X display with the
// renderer the session picks by default (OpenGL where the machine has it: Mesa's llvmpipe
// under Xvfb) and with SDL's software renderer, as on a machine without OpenGL. The session
// loop runs in this process, as main() runs it, on 20 systems: the first with 10,000 games,
// the others with 100. Four stretches of 5 s, each in a session of its own: idle on the home
// screen, Right held on the home carousel, Right held in the Vexa view and Down held in the
// grid of the 10,000-game system.
//
// The time reported is the main thread's CPU time over the frames presented (ms per frame);
// the counters add the whole process's CPU time per frame (the renderer's own threads too),
// the frames presented and the median and 99th percentile of the interval between two
// presents, with
// vsync asked for as the session always does, and, with OpenGL, what a frame asks of the
// driver: program switches, texturing switched on or off, draw calls and vertices (counted by
// bench/gl_counts, which SDL loads in place of libGL). The label names the renderer in use.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "bench/session_in_process.h"
#include "tests/support/xvfb_server.h"
#include "ui/drawing/solid_fills.h"

namespace {

using namespace qxbench;

enum Scenario : int64_t { kIdleHome, kHomeRight, kVexaRight, kGridDown };
// The default renderer, SDL's software renderer, and the default renderer with SDL's own fills
// in place of the fills over the white texel (ui/drawing/solid_fills.h), side by side.
enum Renderer : int64_t { kDefault, kSoftware, kDefaultWithSdlFills };
const char* const kRendererNames[] = {"default renderer", "software renderer",
                                      "default renderer with SDL's own fills"};
const char* const kScenarioNames[] = {"idle on the home screen", "Right held on the home carousel",
                                      "Right held in the Vexa view", "Down held in the grid"};

constexpr double kStretchSeconds = 5;

std::vector<int> gamesPerSystem() {
    std::vector<int> games(20, 100);
    games[0] = 10000;
    return games;
}

// For the summary: per renderer asked for (0 the default, 1 software), the renderer in use and
// per scenario the main thread's ms per frame and the interval p99.
struct ScenarioSummary {
    double mainMs = 0;
    double p99Ms = 0;
    double programSwitches = 0;
    double vertices = 0;
};
struct RendererSummary {
    std::string inUse;
    std::map<int64_t, ScenarioSummary> scenarios;
};
std::map<int64_t, RendererSummary> summary;

void SessionFrames(benchmark::State& state) {
    static qxtest::XvfbServer xvfb;
    if (!xvfb.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    static BenchAppFolder folder(gamesPerSystem(), "/bin/true");
    const int64_t scenario = state.range(0);
    const bool software = state.range(1) == kSoftware;
    ui::setTexturedFills(state.range(1) != kDefaultWithSdlFills);
    folder.writeSettings(scenario == kGridDown ? "view=1\n" : "view=0\n");
    setSessionEnvironment(xvfb.display(), folder, software);
#ifdef QX_GL_CALL_COUNTS
    setenv("SDL_OPENGL_LIBRARY", QX_GL_CALL_COUNTS, 1);
#endif
    clockid_t mainClock;
    pthread_getcpuclockid(pthread_self(), &mainClock);

    std::vector<double> perFrame, processPerFrame, p50, p99, switches, texturing, draws, vertices;
    uint32_t frames = 0;
    std::string renderer;
    for (auto _ : state) {
        startUpHere(folder);
        FrameStretch stretch;
        bool shown = false;
        std::thread driver([&] {
            const std::string& display = xvfb.display();
            shown = waitForPresentAfter(presentsSoFar(), 60) >= 0;
            if (shown) {
                // Past the entrance animations.
                std::this_thread::sleep_for(std::chrono::seconds(2));
                if (scenario == kVexaRight || scenario == kGridDown) {
                    pressKey(display, "Return");
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                }
                const std::string key = scenario == kGridDown ? "Down" : "Right";
                if (scenario != kIdleHome) {
                    xdotool(display, "keydown", key);
                    // Past the first repeat's delay.
                    std::this_thread::sleep_for(std::chrono::milliseconds(600));
                }
                stretch = watchFrames(mainClock, kStretchSeconds);
                if (scenario != kIdleHome) xdotool(display, "keyup", key);
            }
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            if (shown) {
                pressKey(display, "ctrl+q");
            } else {
                SDL_PushEvent(&quit);
            }
        });
        runSessionLoopHere();
        driver.join();
        renderer = rendererOfLog(readText(folder.logFile()));
        if (!shown || stretch.frames == 0) {
            state.SkipWithError("the session showed no frames");
            return;
        }
        const double each = stretch.mainCpuSeconds / stretch.frames;
        state.SetIterationTime(each);
        perFrame.push_back(each * 1000);
        processPerFrame.push_back(stretch.processCpuSeconds * 1000 / stretch.frames);
        p50.push_back(percentileOf(stretch.intervalsMs, 0.5));
        p99.push_back(percentileOf(stretch.intervalsMs, 0.99));
        const double count = stretch.frames;
        switches.push_back(static_cast<double>(stretch.glCalls.programSwitches) / count);
        texturing.push_back(static_cast<double>(stretch.glCalls.texturingSwitches) / count);
        draws.push_back(static_cast<double>(stretch.glCalls.drawCalls) / count);
        vertices.push_back(static_cast<double>(stretch.glCalls.vertices) / count);
        frames = stretch.frames;
    }
    state.SetLabel(renderer);
    state.counters["main_ms"] = medianOf(perFrame);
    state.counters["process_ms"] = medianOf(processPerFrame);
    state.counters["p50_interval_ms"] = medianOf(p50);
    state.counters["p99_interval_ms"] = medianOf(p99);
    state.counters["frames"] = frames;
    state.counters["gl_programs"] = medianOf(switches);
    state.counters["gl_texturing"] = medianOf(texturing);
    state.counters["gl_draws"] = medianOf(draws);
    state.counters["gl_vertices"] = medianOf(vertices);
    summary[state.range(1)].inUse = renderer;
    summary[state.range(1)].scenarios[scenario] = {medianOf(perFrame), medianOf(p99),
                                                   medianOf(switches), medianOf(vertices)};
}

}  // namespace

// Scenario 0 idle home, 1 Right on the carousel, 2 Right in Vexa, 3 Down in the grid; renderer
// 0 the default, 1 software, 2 the default with SDL's own fills.
BENCHMARK(SessionFrames)
    ->ArgNames({"scenario", "renderer"})
    ->ArgsProduct({{kIdleHome, kHomeRight, kVexaRight, kGridDown},
                   {kDefault, kSoftware, kDefaultWithSdlFills}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [asked, renderer] : summary) {
        std::printf(
            "%s (%s in use), median main-thread CPU per frame (interval p99; OpenGL "
            "program switches and vertices per frame):\n",
            kRendererNames[asked], renderer.inUse.c_str());
        for (const auto& [scenario, figures] : renderer.scenarios) {
            std::printf("  %-32s %5.2f ms  (%.1f ms; %.1f programs, %.0f vertices)\n",
                        kScenarioNames[scenario], figures.mainMs, figures.p99Ms,
                        figures.programSwitches, figures.vertices);
        }
    }
    return 0;
}
