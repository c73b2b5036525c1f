// Start-up to the first frame of the real program on a private X display, with the renderer
// it picks by default (OpenGL where the machine has it): 20 systems holding 50,000 games
// against the same 20 systems with empty ROM folders, started in turn. The time runs from just
// before the program is started (its loading and everything before its log opens count) to the
// moment its log says "first frame shown". Beside the 50,000 games' extra time stands a `find` of
// the same app folder, the least a walk of its files costs. A second benchmark starts the
// program after a game on a disk whose every fsync takes a second.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/session_bench.h"
#include "library/play_records.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace qxbench;

constexpr int kSystems = 20;

// A portable app folder with the program and `games` ROM files spread over 20 systems.
struct ProgramFolder {
    BenchAppFolder folder;
    explicit ProgramFolder(int games) : folder(spread(games), "/bin/true") {
        fs::copy_file(buildFolder() / "quorvex", folder.app / "quorvex");
    }
    static std::vector<int> spread(int games) {
        std::vector<int> counts(kSystems, games / kSystems);
        for (int s = 0; s < games % kSystems; ++s) ++counts[s];
        return counts;
    }
};

// Runs the program once up to its first frame, closes it with Ctrl+Q; the seconds from just
// before the program was started to its log's "first frame shown", < 0 on failure. `preload`
// names a library to load into the program first.
double startOnce(const ProgramFolder& program, const std::string& display,
                 const std::string& preload = "") {
    const BenchAppFolder& folder = program.folder;
    // The line of the run before must not be taken for this run's.
    fs::remove(folder.logFile());
    const double startedAt = monotonicSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("HOME", (folder.root / "home").c_str(), 1);
        if (!preload.empty()) {
            setenv("LD_PRELOAD", preload.c_str(), 1);
            // A sanitized build wants its own runtime loaded first.
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        }
        const std::string path = (folder.app / "quorvex").string();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const double shownAt = waitForLogText(folder.logFile(), "first frame shown", 1, 120,
                                          [&] { return waitpid(pid, nullptr, WNOHANG) == 0; });
    xdotool(display, "keydown", "ctrl+q");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdotool(display, "keyup", "ctrl+q");
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return shownAt < 0 ? -1 : shownAt - startedAt;
}

// The seconds of one `find` over the app folder, its output thrown away.
double findOnce(const fs::path& folder) {
    const double startedAt = monotonicSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execlp("find", "find", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    return monotonicSeconds() - startedAt;
}

struct StartUpFigures {
    double empty = 0, games = 0, extra = 0, walk = 0;
};
StartUpFigures figures;
bool measured = false;

// Each iteration starts the program on the empty library and then on the 50,000 games, so
// that a change in the machine's load falls on both; the time is the 50,000 games' start.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    // A private Xvfb for the whole run.
    static qxtest::XvfbServer xvfb;
    if (!xvfb.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const ProgramFolder empty(0);
    const ProgramFolder full(50000);
    // The first start copies the shipped data and creates the ROM folders' marker.
    startOnce(empty, xvfb.display());
    startOnce(full, xvfb.display());
    std::vector<double> emptyTimes, times, extras, finds;
    for (auto _ : state) {
        const double emptySeconds = startOnce(empty, xvfb.display());
        const double seconds = startOnce(full, xvfb.display());
        if (emptySeconds < 0 || seconds < 0) {
            state.SkipWithError("no first frame in the log");
            return;
        }
        state.SetIterationTime(seconds);
        emptyTimes.push_back(emptySeconds);
        times.push_back(seconds);
        extras.push_back(seconds - emptySeconds);
        finds.push_back(findOnce(full.folder.app));
    }
    figures = {medianOf(emptyTimes), medianOf(times), medianOf(extras), medianOf(finds)};
    measured = true;
    state.counters["empty_ms"] = figures.empty * 1000;
    state.counters["extra_ms"] = figures.extra * 1000;
    state.counters["find_ms"] = figures.walk * 1000;
}

BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

#ifdef QX_SLOW_FSYNC
StartUpFigures slowDisk;
bool slowDiskMeasured = false;

// The start that follows a game (a session to book, as after every game) with every fsync
// taking a second, as when other programs keep the disk busy, beside the same start on the
// disk as it is: what may wait for the disk comes after the first frame.
void BM_StartUpAfterAGameOnABusyDisk(benchmark::State& state) {
    static qxtest::XvfbServer xvfb;
    if (!xvfb.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const ProgramFolder program(100);
    const fs::path handOver = program.folder.app / "config/quorvex/last-session.txt";
    const std::string session =
        "600\t" + library::gameKey("sdmc:/roms/system0", "Some Game Title (USA) 0.gba") + "\n";
    startOnce(program, xvfb.display());
    std::vector<double> plain, slow;
    for (auto _ : state) {
        writeText(handOver, session);
        const double plainSeconds = startOnce(program, xvfb.display());
        writeText(handOver, session);
        const double slowSeconds = startOnce(program, xvfb.display(), QX_SLOW_FSYNC);
        if (plainSeconds < 0 || slowSeconds < 0) {
            state.SkipWithError("no first frame in the log");
            return;
        }
        state.SetIterationTime(slowSeconds);
        plain.push_back(plainSeconds);
        slow.push_back(slowSeconds);
    }
    slowDisk = {medianOf(plain), medianOf(slow), medianOf(slow) - medianOf(plain), 0};
    slowDiskMeasured = true;
    state.counters["plain_ms"] = slowDisk.empty * 1000;
    state.counters["busy_disk_ms"] = slowDisk.games * 1000;
}

BENCHMARK(BM_StartUpAfterAGameOnABusyDisk)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (measured) {
        std::printf(
            "first frame from the program's start, median: empty ROM folders %.0f ms, 50,000 "
            "games %.0f ms, extra %.0f ms; find of the same tree %.0f ms (extra %.1fx the "
            "walk)\n",
            figures.empty * 1000, figures.games * 1000, figures.extra * 1000, figures.walk * 1000,
            figures.extra / figures.walk);
    }
#ifdef QX_SLOW_FSYNC
    if (slowDiskMeasured) {
        std::printf(
            "first frame after a game, median: %.0f ms; with every fsync taking a second: %.0f "
            "ms (%+.0f ms)\n",
            slowDisk.empty * 1000, slowDisk.games * 1000, slowDisk.extra * 1000);
    }
#endif
    return 0;
}
