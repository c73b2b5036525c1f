// The library check after a game, over 20,000 game files whose CRCs the snapshot already holds,
// beside a bare stat of the same files: the floor for a check that reads no game file and only
// adds two look-ups per file and one rewrite of the snapshot.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "tools/library_snapshot.h"

using namespace tools;

namespace {

// Runs both benchmarks over one list of small files in a temporary folder, so their times can be
// compared directly. The first call of tree() writes the files and lets one check finish, which
// leaves a snapshot for the repeat checks to find. That set-up happens outside the timed loops,
// and the folder goes when the program ends.
constexpr int systemCount = 20;
constexpr int filesPerSystem = 1000;

struct GameTree {
    std::string root;
    std::vector<tools::SnapFile> files;
    GameTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/data/config/quorvex");
        // Must come before the first mapPath, so that the sdmc: paths land under this temporary
        // folder.
        platform::platformSetFoldersForTest(root + "/app", root + "/data");
        for (int s = 0; s < systemCount; ++s) {
            const std::string folder = "sdmc:/roms/system" + std::to_string(s);
            std::filesystem::create_directories(platform::mapPath(folder));
            for (int i = 0; i < filesPerSystem; ++i) {
                tools::SnapFile file{
                    folder + "/Some Game Title (USA) (Rev " + std::to_string(i) + ").rom",
                    "System " + std::to_string(s)};
                const int fd = open(platform::mapPath(file.path).c_str(),
                                    O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                // Each file holds its own path, so no two have the same contents.
                if (fd < 0 || write(fd, file.path.data(), file.path.size()) < 0) std::abort();
                close(fd);
                files.push_back(std::move(file));
            }
        }
        // Runs only once the list is complete; join waits for the check, so the first timed one
        // meets a finished snapshot.
        tools::LibrarySnapshot first;
        first.start(files);
        first.join();
    }
    ~GameTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

GameTree& tree() {
    static GameTree made;
    return made;
}

void BM_RepeatCheck(benchmark::State& state) {
    GameTree& games = tree();
    tools::LibrarySnapshot snapshot;
    for (auto _ : state) {
        snapshot.start(games.files);
        snapshot.join();
        // exchange reads the ready flag and clears it for the next round. A check that left it
        // unset, or that reports a change in these untouched files, ends the program instead of
        // giving a time.
        if (!snapshot.ready.exchange(false) || !snapshot.changed().empty()) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(games.files.size()));
}
BENCHMARK(BM_RepeatCheck)->Unit(benchmark::kMillisecond);

void BM_StatOnly(benchmark::State& state) {
    GameTree& games = tree();
    for (auto _ : state) {
        for (const SnapFile& file : games.files) {
            struct stat status;
            // The path mapping counts towards the floor, as it is done afresh for each file.
            benchmark::DoNotOptimize(stat(platform::mapPath(file.path).c_str(), &status));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(games.files.size()));
}
BENCHMARK(BM_StatOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
