#pragma once
// Shared by the benchmarks that run the real program or its UI session loop on a private X
// display: the portable app folder, key presses through xdotool, the monotonic clock, the
// wait for a log line, percentiles.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qxbench {

namespace fs = std::filesystem;

// The build tree: a benchmark lives in <build>/bench, the program and its data in <build>.
inline fs::path buildFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline double monotonicSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double cpuClockSeconds(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Settings without first-run prompts, notices or automatic downloads; everything else as a
// new user has it.
inline const char* const kBenchSettings =
    "auto_update=false\nauto_boxart=false\ncrash_reports=false\ncrash_notice=true\n"
    "account_ask=never\n";

// A portable app folder <temp>/app: the shipped data folder, portable.txt, the settings and
// one system per entry of `gamesPerSystem` ("System N" in roms/systemN, run by `emulator`),
// each ROM an empty file. The shipped systems.ini is left out, so only these systems show.
struct BenchAppFolder {
    fs::path root;
    fs::path app;
    BenchAppFolder(const std::vector<int>& gamesPerSystem, const std::string& emulator) {
        std::string pattern = (fs::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        app = root / "app";
        fs::create_directories(app);
        fs::copy(buildFolder() / "data", app / "data", fs::copy_options::recursive);
        fs::remove(app / "data/config/quorvex/systems.ini");
        writeText(app / "portable.txt", "");
        writeSettings("");
        std::string systems;
        for (size_t s = 0; s < gamesPerSystem.size(); ++s) {
            const std::string folder = "system" + std::to_string(s);
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02X%02X%02X",
                          static_cast<int>(40 + s * 9 % 200), static_cast<int>(200 - s * 7 % 150),
                          90);
            systems += "System " + std::to_string(s) + "|sdmc:/roms/" + folder + "|" + emulator +
                       "|gba|rom|" + colour + "\n";
            fs::create_directories(app / "roms" / folder);
            for (int g = 0; g < gamesPerSystem[s]; ++g) {
                const fs::path rom =
                    app / "roms" / folder / ("Some Game Title (USA) " + std::to_string(g) + ".gba");
                std::ofstream(rom, std::ios::binary);
            }
        }
        writeText(app / "config/quorvex/systems.ini", systems);
    }
    ~BenchAppFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    BenchAppFolder(const BenchAppFolder&) = delete;
    BenchAppFolder& operator=(const BenchAppFolder&) = delete;

    fs::path logFile() const { return app / "config/quorvex/logs/halvorn.log"; }
    // kBenchSettings followed by `extra` lines.
    void writeSettings(const std::string& extra) const {
        writeText(app / "config/quorvex/settings.ini", std::string(kBenchSettings) + extra);
    }
};

// Runs a program to its end with the environment of this process plus DISPLAY.
inline void runAndWait(const std::vector<std::string>& arguments, const std::string& display) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("DISPLAY=" + display);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// xdotool keydown, keyup or key.
inline void xdotool(const std::string& display, const std::string& action, const std::string& key) {
    runAndWait({"/usr/bin/xdotool", action, key}, display);
}

inline void pressKey(const std::string& display, const std::string& key, int holdMs = 150) {
    xdotool(display, "keydown", key);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    xdotool(display, "keyup", key);
}

// The seconds in the "[   12.345] " prefix of the `nth` (from 1) log line holding `text`;
// < 0 when there is none.
inline double logTime(const std::string& log, const std::string& text, int nth = 1) {
    size_t at = std::string::npos;
    for (size_t from = 0; nth > 0; --nth) {
        at = log.find(text, from);
        if (at == std::string::npos) return -1;
        from = at + 1;
    }
    const size_t open = log.rfind('[', at);
    return open == std::string::npos ? -1 : std::atof(log.c_str() + open + 1);
}

// Waits until the log file holds `text` `count` times, woken by every change of its folder;
// the monotonic time at which it was seen, or < 0 after `timeoutSeconds` or when `alive`
// says the writer has gone.
template <typename Alive>
double waitForLogText(const fs::path& logFile, const std::string& text, int count,
                      double timeoutSeconds, Alive alive) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    fs::create_directories(logFile.parent_path());
    inotify_add_watch(watch, logFile.parent_path().c_str(),
                      IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    const double deadline = monotonicSeconds() + timeoutSeconds;
    double seen = -1;
    for (;;) {
        const std::string log = readText(logFile);
        int found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        if (found >= count) {
            seen = monotonicSeconds();
            break;
        }
        if (monotonicSeconds() > deadline || !alive()) break;
        struct pollfd fd {
            watch, POLLIN, 0
        };
        if (poll(&fd, 1, 5) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    close(watch);
    return seen;
}

inline double percentileOf(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[at];
}

inline double medianOf(std::vector<double> values) {
    return percentileOf(std::move(values), 0.5);
}

}  // namespace qxbench
