// loadSystems with its ROM folder scans over 20 systems of 2,500 files each, against walking
// the same tree with find -type f. The ratio of the two is printed at the end (goal: 2 or less).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/systems_file.h"
#include "platform/path_mapping.h"

// Both benchmarks work on one temporary tree, which the first of them to run builds through tree()
// before it starts its clock. Each times its whole loop with a steady clock, checks the number of
// files found in its last iteration and leaves its mean time in a variable. main reads those two
// variables once the benchmarks have run, so the ratio needs both of them in the same run.
extern char** environ;

namespace {

constexpr int systemCount = 20;
constexpr int filesPerSystem = 2500;
constexpr int foldersPerSystem = 5;  // besides the top folder, 100 games each

void touch(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    close(fd);
}

// The tree and its systems.ini, made once for the whole run and removed at its end.
struct RomTree {
    std::string root;
    RomTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/data/config/quorvex");
        // Must come before the first loadSystems, which is to find the systems.ini and the ROM
        // folders of this tree. The files lie in data/roms, while systems.ini names them as
        // sdmc:/roms/.
        platform::platformSetFoldersForTest(root + "/app", root + "/data");
        std::string systems;
        for (int s = 0; s < systemCount; ++s) {
            const std::string name = "system" + std::to_string(s);
            const std::string folder = root + "/data/roms/" + name;
            // Folder 0 is the system's top folder itself, as its name is empty; 1 to 5 are "Set 1"
            // to "Set 5".
            for (int f = 0; f <= foldersPerSystem; ++f) {
                std::filesystem::create_directories(folder + "/" +
                                                    (f ? "Set " + std::to_string(f) : ""));
            }
            for (int i = 0; i < filesPerSystem; ++i) {
                // Of every 25 files, the first five go to Set 1 to Set 5 and the other 20 to the
                // top folder: file 27 gives 27 % 25 = 2 and lands in Set 3, file 7 stays on top.
                // That makes 100 files per set and 2,000 on top.
                const int sub = i % 25 < foldersPerSystem ? i % 25 + 1 : 0;
                touch(folder + "/" + (sub ? "Set " + std::to_string(sub) + "/" : "") +
                      "Some Game Title (USA) (Rev " + std::to_string(i) + ")." +
                      (i % 10 == 0 ? "zip" : "rom"));
            }
            systems += "System " + std::to_string(s) + " | sdmc:/roms/" + name +
                       " | /usr/bin/retroarch | rom,zip | rom | #336699 | core=mgba\n";
        }
        FILE* file = std::fopen((root + "/data/config/quorvex/systems.ini").c_str(), "wb");
        if (!file) std::abort();
        std::fputs(systems.c_str(), file);
        std::fclose(file);
    }
    ~RomTree() {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(root, ignored);
    }
};

RomTree& tree() {
    // Built on the first call and destroyed at normal program exit, so a run that selects no
    // benchmark makes no files.
    static RomTree made;
    return made;
}

// Mean time of one iteration in the last run of each benchmark.
double scanSeconds = 0;
double findSeconds = 0;

void BM_LoadSystems(benchmark::State& state) {
    // Builds the tree before the clock starts; otherwise creating 50,000 files would count as scan
    // time.
    tree();
    size_t games = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::vector<library::System> systems = library::loadSystems();
        games = 0;
        for (const library::System& system : systems) games += system.games.size();
        benchmark::DoNotOptimize(games);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    scanSeconds = spent.count() / static_cast<double>(state.iterations());
    // A scan that skipped the subfolders or one of the two extensions would look fast, so a wrong
    // total is reported as an error.
    if (games != systemCount * filesPerSystem) state.SkipWithError("games missing");
    state.SetItemsProcessed(state.iterations() * systemCount * filesPerSystem);
}
BENCHMARK(BM_LoadSystems)->Unit(benchmark::kMillisecond);

// find as a child process, its list read through a pipe and thrown away.
size_t runFind(const std::string& folder) {
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::string program = "find", type = "-type", file = "f";
    std::string where = folder;
    char* argv[] = {program.data(), where.data(), type.data(), file.data(), nullptr};
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading, or read would never report the end
    // of the list. If the spawn failed, no writer is left and the loop ends at once with 0 lines.
    close(pipeEnds[1]);
    size_t lines = 0;
    char block[65536];
    ssize_t got;
    while ((got = read(pipeEnds[0], block, sizeof block)) > 0) {
        for (ssize_t i = 0; i < got; ++i) lines += block[i] == '\n';
    }
    close(pipeEnds[0]);
    // Waits only after the pipe is drained, since find would block on a full pipe. Without a
    // successful spawn, pid holds no child to wait for.
    if (spawned == 0) waitpid(pid, nullptr, 0);
    return lines;
}

void BM_FindTypeF(benchmark::State& state) {
    const std::string roms = tree().root + "/data/roms";
    size_t lines = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        lines = runFind(roms);
        benchmark::DoNotOptimize(lines);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    findSeconds = spent.count() / static_cast<double>(state.iterations());
    if (lines != systemCount * filesPerSystem) state.SkipWithError("find missed files");
    state.SetItemsProcessed(state.iterations() * systemCount * filesPerSystem);
}
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark left out by a filter leaves its time at 0, and then no ratio is printed.
    if (scanSeconds > 0 && findSeconds > 0) {
        std::printf("loadSystems / find -type f: %.2f (%.1f ms against %.1f ms)\n",
                    scanSeconds / findSeconds, scanSeconds * 1000, findSeconds * 1000);
    }
    return 0;
}
