// Reading and saving library.tsv with 50,000 play records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/play_records.h"
#include "platform/path_mapping.h"

namespace {

// Times saving and loading as separate benchmarks, each with its own BenchFolder that points the
// platform's folders at a temporary place before any record is saved. Both use the same generated
// records; the load benchmark writes them out once, untimed, then reads them back on every
// iteration.
constexpr int entryCount = 50000;

// A data folder of its own under the temporary folder, removed when the program ends.
struct BenchFolder {
    std::string root;
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root + "/data");
        platform::platformSetFoldersForTest(root, root + "/data");
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

library::Library fullLibrary() {
    library::Library lib;
    for (int i = 0; i < entryCount; ++i) {
        // The number in the title makes every key distinct, so the map ends with exactly 50,000
        // entries. For i = 100 the record is a favourite in system0 with 1 play, 1,700 seconds and
        // no emulator name.
        library::LibraryEntry& e =
            lib.entries["sdmc:/roms/system" + std::to_string(i % 20) + "/Some Game Title (USA) " +
                        std::to_string(i) + ".bin"];
        e.fav = i % 4 == 0;
        e.last_played = 1700000000 + i;
        e.plays = i % 50 + 1;
        e.play_seconds = i * 17;
        e.fav_changed = e.fav ? 1700000000 : 0;
        e.emulator_name = i % 3 == 0 ? "retroarch:mgba" : "";
    }
    return lib;
}

void BM_SaveLibrary(benchmark::State& state) {
    BenchFolder folder;
    library::Library lib = fullLibrary();
    for (auto _ : state) {
        if (!lib.save()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadLibrary(benchmark::State& state) {
    BenchFolder folder;
    if (!fullLibrary().save()) state.SkipWithError("save failed");
    library::Library lib;
    for (auto _ : state) {
        lib.load();
        benchmark::DoNotOptimize(lib.entries.size());
    }
    // Checked after the loop to stay out of the time, so it covers the last load.
    if (lib.entries.size() != entryCount) state.SkipWithError("records lost");
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
