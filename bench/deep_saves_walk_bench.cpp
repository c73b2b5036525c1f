// The walk of the backups and the cloud saves over a saves folder nested 64, 1,000 and 1,981
// levels deep, a save file in every folder: the walk stops at its bound, so the deeper trees
// cost what the 64-level one does.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_walk.h"
#include "platform/path_mapping.h"

namespace {

// One data folder per depth, made on first use and removed at the end of the run.
struct DeepSaves {
    std::string root;
    std::map<int, bool> made;
    DeepSaves() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
    }
    ~DeepSaves() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string data(int levels) const { return root + "/data" + std::to_string(levels); }
    void make(int levels) {
        if (made[levels]) return;
        std::string folder = data(levels) + "/config/quorvex/saves";
        std::filesystem::create_directories(folder);
        for (int level = 0; level <= levels; ++level) {
            if (level > 0) {
                folder += "/d";
                if (mkdir(folder.c_str(), 0755) != 0) std::abort();
            }
            const int fd =
                open((folder + "/game.srm").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            close(fd);
        }
        made[levels] = true;
    }
};

DeepSaves& saves() {
    static DeepSaves made;
    return made;
}

void BM_DeepSavesWalk(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    saves().make(levels);
    platform::platformSetFoldersForTest(saves().root + "/app", saves().data(levels));
    size_t files = 0;
    for (auto _ : state) {
        std::vector<std::string> found;
        platform::listFilesRecursive("sdmc:/config/quorvex/saves", found);
        files = found.size();
        benchmark::DoNotOptimize(files);
    }
    if (files != static_cast<size_t>(platform::kDeepestWalkedLevel) + 1) {
        state.SkipWithError("the walk didn't list one save per walked level");
    }
    state.counters["files"] = static_cast<double>(files);
    platform::platformSetFoldersForTest("", "");
}
BENCHMARK(BM_DeepSavesWalk)->Arg(64)->Arg(1000)->Arg(1981)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
