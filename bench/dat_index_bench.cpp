// Parsing an arcade-size DAT and looking its entries up, as the name check does per file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "tools/dat_file.h"

using namespace tools;

namespace {

// Times building the index and querying it as two separate benchmarks over the same generated XML.
// The text and the looked-up files come from fixed seeds and are made before the timed loops, so
// each iteration repeats the same work.
constexpr int romCount = 300000;

std::string arcadeDat() {
    std::mt19937 random(11);
    std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n";
    // The longest line, with i = 299999 and a seven-digit size, is 96 characters, so none is cut.
    char line[160];
    for (int i = 0; i < romCount; i++) {
        snprintf(line, sizeof line,
                 "<game name=\"g%d\"><rom name=\"Game %d (World).bin\" size=\"%u\" crc=\"%08x\"/>"
                 "</game>\n",
                 i, i, static_cast<unsigned>(random() % 4194304), static_cast<unsigned>(random()));
        text += line;
    }
    return text + "</datafile>\n";
}

void BM_ParseArcadeDat(benchmark::State& state) {
    const std::string text = arcadeDat();
    for (auto _ : state) {
        // The index is a local of the loop body, so its destruction is timed too.
        tools::DatIndex index(tools::parseDatRoms(text));
        benchmark::DoNotOptimize(index.roms().size());
    }
}
BENCHMARK(BM_ParseArcadeDat)->Unit(benchmark::kMillisecond);

// 30,000 files checked against the whole DAT, half of them known.
void BM_LookUpThirtyThousandFiles(benchmark::State& state) {
    const DatIndex index(parseDatRoms(arcadeDat()));
    std::mt19937 random(5);
    std::vector<std::pair<uint32_t, int64_t>> files;
    for (int i = 0; i < 30000; i++) {
        if (i % 2 == 0) {
            const DatRom& rom = index.roms()[random() % index.roms().size()];
            files.push_back({rom.crc, rom.size});
        } else {
            // Sizes stay in the DAT's own range, 0 to 4194303, and a random CRC hardly ever
            // matches one of its 300,000.
            files.push_back({static_cast<uint32_t>(random()), random() % 4194304});
        }
    }
    for (auto _ : state) {
        int found = 0;
        for (const auto& [crc, size] : files) found += index.findByCrc(crc, size) != nullptr;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LookUpThirtyThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
