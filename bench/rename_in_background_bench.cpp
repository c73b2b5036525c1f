// Rename all of 3,000 games, each with a save, in the real UI session against the same batch
// run alone. In the session the worker renames while the frame loop goes on under the rename
// preview and its progress line, on a private X display with the renderer the session picks by
// default (OpenGL where the machine has it: Mesa's llvmpipe under Xvfb) and with SDL's software
// renderer; alone, NameFixer::apply renames them on the calling thread with nothing else
// running, as the Rename all that kept the window waiting did. Each iteration runs the batch
// alone, then in the session. The process (and the Xvfb it starts) runs on four CPUs, as the
// machine where the background batch was found twice as slow.
//
// The time reported is the batch's in the session, from the frame's Rename all to its last
// change on disk (alone: from apply's call). The counters add the batch alone, the median of
// the iterations' ratios, the CPU time of the thread that renamed over the batch (in the
// session and alone), and the frames presented meanwhile.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sched.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/session_in_process.h"
#include "platform/data_folder_reach.h"
#include "tests/support/xvfb_server.h"
#include "tools/name_fixer.h"
#include "ui/session/app.h"
#include "ui/session/frame_loop.h"
#include "ui/session/library_tools.h"

namespace {

using namespace qxbench;

constexpr int kGames = 3000;
constexpr int kCpus = 4;
const char* const kRomFolder = "sdmc:/roms/system0";

enum Renderer : int64_t { kDefault, kSoftware };
const char* const kRendererNames[] = {"default renderer", "software renderer"};

std::string oldStem(int game) {
    return "Some Game Title (USA) " + std::to_string(game);
}
std::string newStem(int game) {
    return "Renamed Game " + std::to_string(game) + " (USA)";
}

std::vector<tools::FixRename> renames() {
    std::vector<tools::FixRename> list;
    for (int game = 0; game < kGames; ++game) {
        list.push_back({kRomFolder, oldStem(game) + ".gba", newStem(game) + ".gba", false});
    }
    return list;
}

// The games under their old names with a save each, no record of an earlier batch, and an
// empty library.tsv, as a new run of the program finds them.
void putBack(const BenchAppFolder& folder) {
    const fs::path roms = folder.app / "roms/system0";
    const fs::path saves = folder.app / "retroarch/saves";
    fs::create_directories(saves);
    for (int game = 0; game < kGames; ++game) {
        if (fs::exists(roms / (newStem(game) + ".gba"))) {
            fs::rename(roms / (newStem(game) + ".gba"), roms / (oldStem(game) + ".gba"));
        }
        if (fs::exists(saves / (newStem(game) + ".srm"))) {
            fs::rename(saves / (newStem(game) + ".srm"), saves / (oldStem(game) + ".srm"));
        }
        if (!fs::exists(saves / (oldStem(game) + ".srm"))) {
            writeText(saves / (oldStem(game) + ".srm"), "save");
        }
    }
    std::error_code ignored;
    for (const char* file : {"rename-undo.tsv", "library.tsv.renamed"}) {
        fs::remove(folder.app / "config/quorvex" / file, ignored);
    }
    writeText(folder.app / "config/quorvex/library.tsv", "");
    platform::forgetFilesFoundForTest();
}

// The batch's changes on disk, stamped by the thread that makes the first of them: the records'
// save that the UI thread makes after the batch is not the batch's.
struct BatchSteps {
    std::atomic<double> first{0};
    std::atomic<double> last{0};
    std::atomic<double> firstCpu{0};
    std::atomic<double> lastCpu{0};
    std::atomic<int> batch{0};
};
BatchSteps steps;

void stampTheBatchSteps() {
    steps.first = 0;
    ++steps.batch;
    tools::setRenameStepHookForTest([] {
        thread_local int stamping = 0;
        const double now = monotonicSeconds();
        const double cpu = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (steps.first == 0) {
            steps.first = now;
            steps.firstCpu = cpu;
            stamping = steps.batch;
        }
        if (stamping != steps.batch) return;
        steps.last = now;
        steps.lastCpu = cpu;
    });
}

// One batch in the session: started by the frame hook once the start's own jobs have been over
// for a while, past the entrance animations; the session quits once the result is taken.
struct SessionBatch {
    double startedAt = 0;
    size_t presentsAtStart = 0;
    size_t presentsAtEnd = 0;
    bool started = false;
    bool ended = false;
    bool quitting = false;
    int idleFrames = 0;
};
constexpr int kIdleFramesBefore = 60;

void runInSession(SessionBatch& batch, const std::vector<tools::FixRename>& list) {
    ui::setFrameHookForTest([&batch, &list](ui::App& app) {
        if (batch.quitting) return;
        if (!batch.started) {
            const bool busy = app.librarySnapshot.running || app.backups.running ||
                              app.nameFixer.running || app.scraper.running;
            batch.idleFrames = busy ? 0 : batch.idleFrames + 1;
            if (batch.idleFrames < kIdleFramesBefore) return;
            app.renameRows = list;
            app.renamePreviewScroll = 0;
            app.renamePreviewOpen = true;
            batch.started = true;
            batch.startedAt = monotonicSeconds();
            batch.presentsAtStart = presentsSoFar();
            ui::renameAll(app);
            return;
        }
        if (!batch.ended) {
            // Its result is taken in the frame that finds it ended, before this hook.
            if (app.renameRun.busy()) return;
            batch.ended = true;
            batch.presentsAtEnd = presentsSoFar();
        }
        batch.quitting = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    runSessionLoopHere();
    ui::setFrameHookForTest(nullptr);
}

// The batch alone, on this thread: its time from the call to its last change on disk.
double batchAlone(const BenchAppFolder& folder, const std::vector<tools::FixRename>& list) {
    putBack(folder);
    stampTheBatchSteps();
    startUpHere(folder);
    const double startedAt = monotonicSeconds();
    if (tools::NameFixer::apply(list).size() != list.size()) return -1;
    return steps.last - startedAt;
}

struct Summary {
    double alone = 0;
    double session = 0;
    double ratio = 0;
    std::string renderer;
};
std::map<int64_t, Summary> summary;

// Each iteration runs the batch alone, then in the session, so that the two meet the machine
// as it is at that moment; the ratio is the median of the iterations' ratios.
void RenameAll(benchmark::State& state) {
    static qxtest::XvfbServer xvfb;
    static BenchAppFolder folder({kGames}, "/bin/true");
    if (!xvfb.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const bool software = state.range(0) == kSoftware;
    const std::vector<tools::FixRename> list = renames();
    std::vector<double> session, alone, ratios, workerCpu, aloneCpu, frames;
    std::string renderer;
    for (auto _ : state) {
        const double aloneSeconds = batchAlone(folder, list);
        if (aloneSeconds <= 0) {
            state.SkipWithError("the batch did not rename every game");
            return;
        }
        aloneCpu.push_back(steps.lastCpu - steps.firstCpu);
        putBack(folder);
        stampTheBatchSteps();
        setSessionEnvironment(xvfb.display(), folder, software);
        startUpHere(folder);
        SessionBatch batch;
        runInSession(batch, list);
        renderer = rendererOfLog(readText(folder.logFile()));
        if (!batch.ended ||
            !fs::exists(folder.app / "roms/system0" / (newStem(kGames - 1) + ".gba"))) {
            state.SkipWithError("the session did not rename every game");
            return;
        }
        const double took = steps.last - batch.startedAt;
        state.SetIterationTime(took);
        session.push_back(took);
        alone.push_back(aloneSeconds);
        ratios.push_back(took / aloneSeconds);
        workerCpu.push_back(steps.lastCpu - steps.firstCpu);
        frames.push_back(static_cast<double>(batch.presentsAtEnd - batch.presentsAtStart));
    }
    tools::setRenameStepHookForTest(nullptr);
    state.SetLabel(renderer);
    state.counters["alone_ms"] = medianOf(alone) * 1000;
    state.counters["vs_alone"] = medianOf(ratios);
    state.counters["worker_cpu_ms"] = medianOf(workerCpu) * 1000;
    state.counters["alone_cpu_ms"] = medianOf(aloneCpu) * 1000;
    state.counters["frames"] = medianOf(frames);
    summary[state.range(0)] = {medianOf(alone), medianOf(session), medianOf(ratios), renderer};
}

// Four CPUs of those this process may use, for it and the Xvfb it starts; all when it has fewer.
void keepToFourCpus() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t four;
    CPU_ZERO(&four);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < kCpus; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &four);
        ++taken;
    }
    sched_setaffinity(0, sizeof four, &four);
}

}  // namespace

// Renderer 0 the default, 1 SDL's software renderer.
BENCHMARK(RenameAll)
    ->ArgName("renderer")
    ->DenseRange(kDefault, kSoftware)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    keepToFourCpus();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "Rename all of %d games on %d CPUs, median batch time in the session against the "
        "same batch alone:\n",
        kGames, kCpus);
    for (const auto& [asked, figures] : summary) {
        std::printf("  %-18s (%s in use) %7.1f ms against %7.1f ms: %.2fx\n", kRendererNames[asked],
                    figures.renderer.c_str(), figures.session * 1000, figures.alone * 1000,
                    figures.ratio);
    }
    return 0;
}
