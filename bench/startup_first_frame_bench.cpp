// Start-up to the first frame of the real program on a private X display: 20 systems holding
// 50,000 games against the same 20 systems with empty ROM folders. The time is the one the
// program's own log gives for "first frame shown", counted from its start.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSystems = 20;

// The build tree: this program lives in <build>/bench, the program under test in <build>.
fs::path buildFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A portable app folder with 20 systems and `games` ROM files spread over them.
struct AppFolder {
    fs::path root;
    fs::path app;
    explicit AppFolder(int games) {
        std::string pattern = (fs::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        app = root / "app";
        fs::create_directories(app);
        fs::copy_file(buildFolder() / "quorvex", app / "quorvex");
        fs::copy(buildFolder() / "data", app / "data", fs::copy_options::recursive);
        // Only the 20 systems below: nothing shipped is merged in.
        fs::remove(app / "data/config/quorvex/systems.ini");
        writeText(app / "portable.txt", "");
        writeText(app / "config/quorvex/settings.ini",
                  "auto_update=false\nauto_boxart=false\ncrash_reports=false\ncrash_notice=true\n"
                  "account_ask=never\n");
        std::string systems;
        for (int s = 0; s < kSystems; ++s) {
            const std::string folder = "system" + std::to_string(s);
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02X%02X%02X", 40 + s * 9, 200 - s * 7, 90);
            systems += "System " + std::to_string(s) + "|sdmc:/roms/" + folder +
                       "|/bin/true|gba|rom|" + colour + "\n";
            fs::create_directories(app / "roms" / folder);
        }
        writeText(app / "config/quorvex/systems.ini", systems);
        for (int g = 0; g < games; ++g) {
            writeText(app / "roms" / ("system" + std::to_string(g % kSystems)) /
                          ("Some Game Title (USA) " + std::to_string(g) + ".gba"),
                      "");
        }
    }
    ~AppFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// The seconds in the "[   12.345] " prefix of the log line holding `text`; < 0 when none.
double logTime(const std::string& log, const std::string& text) {
    const size_t at = log.find(text);
    if (at == std::string::npos) return -1;
    const size_t open = log.rfind('[', at);
    return open == std::string::npos ? -1 : std::atof(log.c_str() + open + 1);
}

void xdotool(const std::string& display, const char* action, const char* key) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl("/usr/bin/xdotool", "xdotool", action, key, static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

// Runs the program once up to its first frame, closes it with Ctrl+Q; the first frame's time
// in seconds, < 0 on failure.
double startOnce(const AppFolder& folder, const std::string& display) {
    const fs::path log = folder.app / "config/quorvex/logs/halvorn.log";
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
        const std::string program = (folder.app / "quorvex").string();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double seconds = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        seconds = logTime(readText(log), "first frame shown");
        if (seconds >= 0 || waitpid(pid, nullptr, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xdotool(display, "keydown", "ctrl+q");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdotool(display, "keyup", "ctrl+q");
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

std::map<int64_t, double> medians;

void BM_StartUpToFirstFrame(benchmark::State& state) {
    // A private Xvfb for the whole run.
    static qxtest::XvfbServer xvfb;
    if (!xvfb.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const AppFolder folder(static_cast<int>(state.range(0)));
    // The first start copies the shipped data and creates the ROM folders' marker.
    startOnce(folder, xvfb.display());
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = startOnce(folder, xvfb.display());
        if (seconds < 0) {
            state.SkipWithError("no first frame in the log");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    medians[state.range(0)] = times[times.size() / 2];
    state.counters["games"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_StartUpToFirstFrame)
    ->ArgName("games")
    ->Arg(0)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (medians.count(0) != 0 && medians.count(50000) != 0) {
        std::printf(
            "first frame, median: empty ROM folders %.0f ms, 50,000 games %.0f ms, "
            "difference %.0f ms\n",
            medians[0] * 1000, medians[50000] * 1000, (medians[50000] - medians[0]) * 1000);
    }
    return 0;
}
