// The end of an Undo stopped after its first games, against the number of games of the batch:
// the play records of the games it gave back stored, and the games it didn't reach kept as the
// batch of the next undo, each folder listed once (storeRenamedRecords, as the run's end and a
// quit leave it to the UI thread once the worker has worked out what is kept). Linear in the
// batch: each doubling of the games about doubles the time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "platform/path_mapping.h"
#include "tools/name_fixer.h"

namespace {

const char* const kFolder = "sdmc:/roms/test";
// The part of the batch the stopped undo gave back, the last games first.
constexpr int kRestoredShare = 20;

std::string oldName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "g%05d.gba", i);
    return name;
}

std::string newName(int i) {
    char name[48];
    std::snprintf(name, sizeof name, "Game %05d (USA).gba", i);
    return name;
}

void writeFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    close(fd);
}

// A data folder of `games` games renamed as one batch with a save each and a play record each,
// the last twentieth of them given back by an undo that was stopped there.
struct StoppedUndo {
    std::string root;
    std::string journal;
    std::string records;
    std::vector<tools::FixRename> restored;

    explicit StoppedUndo(int games) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        const std::string data = root + "/data";
        std::filesystem::create_directories(data + "/roms/test");
        std::filesystem::create_directories(data + "/retroarch/saves");
        std::filesystem::create_directories(data + "/config/quorvex");
        platform::platformSetFoldersForTest(root + "/app", data);
        std::string applied = "#renames\n";
        std::string undone = "#undo\n";
        library::Library library;
        const int reached = games / kRestoredShare;
        for (int i = 0; i < games; ++i) {
            const bool back = i >= games - reached;
            const std::string stem = tools::fileStem(back ? oldName(i) : newName(i));
            writeFile(data + "/roms/test/" + (back ? oldName(i) : newName(i)), "rom");
            writeFile(data + "/retroarch/saves/" + stem + ".srm", "save");
            applied += std::string(kFolder) + "\t" + oldName(i) + "\t" + newName(i) + "\n";
            applied += "#save\nsdmc:/retroarch/saves\t" + tools::fileStem(oldName(i)) + ".srm\t" +
                       tools::fileStem(newName(i)) + ".srm\n";
            library.entries[std::string(kFolder) + "/" + newName(i)].plays = i + 1;
        }
        for (int i = games - 1; i >= games - reached; --i) {
            const tools::FixRename back{kFolder, newName(i), oldName(i), false};
            undone += std::string(kFolder) + "\t" + back.from + "\t" + back.to + "\n";
            undone += "#save\nsdmc:/retroarch/saves\t" + tools::fileStem(newName(i)) + ".srm\t" +
                      tools::fileStem(oldName(i)) + ".srm\n";
            restored.push_back(back);
        }
        journal = applied + "#records moved\n" + undone;
        if (!library.save()) std::abort();
        records = platform::mapPath(platform::kLibraryFile);
        std::filesystem::copy_file(records, root + "/library.tsv");
    }
    // The journal and the records as the stopped undo left them.
    void reset() const {
        writeFile(platform::mapPath(platform::kRenameUndoFile), journal);
        std::filesystem::copy_file(root + "/library.tsv", records,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~StoppedUndo() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void BM_StoppedUndoEnd(benchmark::State& state) {
    const StoppedUndo undo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        undo.reset();
        library::Library library;
        if (!library.load()) std::abort();
        state.ResumeTiming();
        if (!tools::storeRenamedRecords(library, undo.restored)) std::abort();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StoppedUndoEnd)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
