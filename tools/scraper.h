#pragma once
// The picture downloader: on one worker thread it works through a list of ScrapeJob, finds each
// game's name in the libretro thumbnail database and saves the picture under the job's path. A
// missing box art or snap is replaced by the game's title screen. Jobs that found nothing are
// remembered in the missing and retry caches (tools/scrape_caches.h). A run whose first
// requests reach no server, or whose files the disk refuses, ends there
// (tools/scrape_conditions.h); one that ended offline pauses box art for new games
// (tools/offline_pause.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/background_job.h"
#include "tools/scrape_conditions.h"
#include "tools/scrape_job.h"

namespace tools {

class Scraper {
public:
    // Progress text of the current or last run; written only by start, while no run is going.
    std::string label;
    std::atomic<bool> automatic{false};  // the run was started for new games
    std::atomic<int32_t> found{0};       // pictures saved
    std::atomic<int32_t> failed{0};      // jobs that went to the retry cache
    // The same jobs by why they have no picture (PictureMiss).
    std::atomic<int32_t> misses[kPictureMissKinds] = {};
    // Why the run ended before its list did; the job under way then is left as it was.
    std::atomic<ScrapeCut> cut{ScrapeCut::none};
    // The errno of the write the system refused, when that cut the run; 0 otherwise.
    std::atomic<int> refusedWrite{0};

    // Pause after the first failed attempt at the raw host (doubled after the second). Tests
    // shorten it; set it only while no run is going.
    int retryPauseMs = 800;
    // Called on the worker before each job: tests hold a run there at a known point. Set it only
    // while no run is going.
    std::function<void(const ScrapeJob&)> onJobStart;

private:
    // After every member the run uses: its destructor asks the run to stop and joins the worker
    // before they go.
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& running = job_.busy;                 // from start to the end of the run
    std::atomic<bool>& stopRequested = job_.stopRequested;  // the run ends after the job under way
    std::atomic<bool>& finished = job_.finished;  // raised when a run ends; the UI exchanges it
    std::atomic<int32_t>& processed = job_.done;  // jobs handled
    std::atomic<int32_t>& total = job_.total;     // jobs in the run

    Scraper() = default;
    Scraper(const Scraper&) = delete;
    Scraper& operator=(const Scraper&) = delete;

    // Starts a run over the jobs, which it takes over; does nothing while a run is going.
    void start(std::vector<ScrapeJob> jobs, const std::string& runLabel, bool automaticRun);
    // Asks the run to stop; returns at once.
    void stop();
    // Waits for the worker when there is one.
    void join();
    // Whether an automatic run leaves the job out (a recent miss or failure). Any thread.
    static bool shouldSkip(const ScrapeJob& job);
    // The counts of `misses`.
    PictureMisses missCounts() const;

private:
    void run(const std::vector<ScrapeJob>& jobs);
};

// The names tried when the repository's list is unknown: the title and, when it holds no "(",
// the title with " (USA)", " (USA, Europe)", " (Japan, USA)", " (Europe)", " (World)" and
// " (Japan)"; in each, & * / : ` < > ? \ | and " become '_'.
std::vector<std::string> guessedThumbNames(const std::string& title);

}  // namespace tools
