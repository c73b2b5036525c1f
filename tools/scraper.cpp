/*
 * Fetches pictures for a list of jobs on a worker thread and books each result in the scrape
 * caches. The start method resets the shared atomics and hands the list to the background job,
 * which calls run. For each job, run takes the list of names from RunIndexes, downloads by a
 * matched name or by guesses, and then books the outcome under scrapeCacheMutex. List fetches and
 * downloads report to one ScrapeConditions, whose cut ends the loop. The caches change in memory
 * during the loop and are written once after it.
 */
#include "tools/scraper.h"

#include <cerrno>
#include <ctime>
#include <map>

#include "online/web_request.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "tools/offline_pause.h"
#include "tools/scrape_caches.h"
#include "tools/thumbnail_sources.h"
#include "tools/title_match.h"

namespace tools {

namespace {

// Cuts before the last slash: "roms/Named_Snaps/A.png" gives "roms/Named_Snaps", and a path
// without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The names the run has listed, by art name TAB kind; each filled once per run.
class RunIndexes {
public:
    // Keeps references only, so the session and the conditions must outlive it; run declares it
    // after both.
    RunIndexes(online::HttpSession& session, ScrapeConditions& conditions)
        : session_(session), conditions_(conditions) {}
    // A list that stays empty is kept too, so later jobs with the same art name and kind don't
    // fetch it again. The returned reference stays good while other lists are added, since
    // std::map doesn't move its elements.
    const ThumbIndex& of(const ScrapeJob& job, const std::string& kind) {
        const std::string name = job.artName + "\t" + kind;
        auto found = indexes_.find(name);
        if (found == indexes_.end()) {
            found = indexes_.emplace(name, ThumbIndex()).first;
            fetchThumbList(session_, job, kind, found->second, &conditions_);
        }
        return found->second;
    }

private:
    online::HttpSession& session_;
    ScrapeConditions& conditions_;
    std::map<std::string, ThumbIndex> indexes_;
};

}  // namespace

// The order is the order of the attempts, with the bare title first: "Tetris" gives seven names,
// "Tetris (World)" just itself.
std::vector<std::string> guessedThumbNames(const std::string& title) {
    static const char* const suffixes[] = {" (USA)",    " (USA, Europe)", " (Japan, USA)",
                                           " (Europe)", " (World)",       " (Japan)"};
    std::vector<std::string> names{title};
    if (title.find('(') == std::string::npos) {
        for (const char* suffix : suffixes) names.push_back(title + suffix);
    }
    // The replaced characters are all ASCII, so the bytes of a multi-byte UTF-8 character are left
    // alone. "A/B: C" becomes "A_B_ C".
    for (std::string& name : names) {
        for (char& c : name) {
            if (std::string_view("&*/:`<>?\\|\"").find(c) != std::string_view::npos) c = '_';
        }
    }
    return names;
}

void Scraper::start(std::vector<ScrapeJob> jobs, const std::string& runLabel, bool automaticRun) {
    if (running) return;
    // The last run's worker raises `finished` as its very last step: joined first, it can't
    // raise it again after the reset below.
    join();
    automatic = automaticRun;
    label = runLabel;
    found = 0;
    failed = 0;
    for (std::atomic<int32_t>& count : misses) count = 0;
    cut = ScrapeCut::none;
    refusedWrite = 0;
    finished = false;
    // Counted before the call below, whose arguments may be evaluated in any order, the move of
    // the list included.
    const int32_t count = static_cast<int32_t>(jobs.size());
    platform::logLine("box art: %s, %d pictures to fetch", label.c_str(), count);
    job_.start([this, jobs = std::move(jobs)] { run(jobs); }, count);
}

void Scraper::stop() {
    job_.stop();
}

void Scraper::join() {
    job_.join();
}

// The counts are loaded one by one, so during a run their sum may differ from `failed`.
PictureMisses Scraper::missCounts() const {
    PictureMisses counts{};
    for (size_t i = 0; i < kPictureMissKinds; ++i) counts[i] = misses[i].load();
    return counts;
}

// Uses the calendar clock because the cached times are seconds since 1970 and must still compare
// after a restart.
bool Scraper::shouldSkip(const ScrapeJob& job) {
    return shouldSkipScrape(job, static_cast<int64_t>(std::time(nullptr)));
}

void Scraper::run(const std::vector<ScrapeJob>& jobs) {
    bool cachesChanged = false;
    ScrapeConditions conditions;
    {
        // A stop request cuts the list or picture transfer under way short.
        online::HttpSession session(true, &stopRequested);
        RunIndexes indexes(session, conditions);
        for (const ScrapeJob& job : jobs) {
            if (stopRequested) break;
            if (onJobStart) onJobStart(job);
            if (platform::makeDir(folderOf(job.path).c_str(), 0777) != 0) {
                // errno is read at once, before another call can replace it. An error that isn't a
                // refused write doesn't cut the run, and the job goes on.
                conditions.noteRefusedWrite(errno);
            }
            // Remains the reason if no download changes it through the context; it later picks the
            // counter in `misses`.
            PictureMiss miss = PictureMiss::stopped;
            const ThumbDownload context{&session,     &job,        &stopRequested,
                                        retryPauseMs, &conditions, &miss};
            const ThumbIndex& index = indexes.of(job, job.kind);
            bool saved = false;
            bool named = false;
            // An empty list says nothing about the title, so such a job is never booked as
            // missing.
            const bool listed = !index.byKey.empty();
            if (listed) {
                const std::string name = findThumbName(index, job.title);
                if (!name.empty()) {
                    named = true;
                    saved = downloadThumbnail(context, name, "");
                }
                // Also tried when the job's own name was found but its download failed. A snap
                // named only in the titles list sets `named`, so a failed download there goes to
                // the retry cache, not the missing one.
                if (!saved && (job.kind == boxartsKind || job.kind == snapsKind)) {
                    const std::string screen =
                        findThumbName(indexes.of(job, titlesKind), job.title);
                    if (!screen.empty()) {
                        named = true;
                        saved = downloadThumbnail(context, screen, titlesKind);
                    }
                }
            } else {
                for (const std::string& guess : guessedThumbNames(job.title)) {
                    // Checked before each guess, so a stop or a cut spares the remaining requests.
                    if (stopRequested || conditions.cut() != ScrapeCut::none) break;
                    if (downloadThumbnail(context, guess, "")) {
                        saved = true;
                        break;
                    }
                }
            }
            // Neither the picture nor its source is to blame for a cut: the job stays unbooked
            // and waits for the next run.
            if (conditions.cut() != ScrapeCut::none) break;
            {
                // Taken only for the booking, so a shouldSkip call on another thread doesn't wait
                // for a transfer.
                std::lock_guard<std::mutex> lock(scrapeCacheMutex);
                const std::string key = scrapeCacheKey(job);
                const int32_t now = static_cast<int32_t>(std::time(nullptr));
                if (saved) {
                    // Each erase returns 0 or 1; a sum of 0 means that neither map changed and
                    // needs no rewrite for this job.
                    const size_t erased =
                        loadMissingCache().erase(key) + loadRetryCache().erase(key);
                    if (erased > 0) cachesChanged = true;
                    ++found;
                } else if (listed && !named) {
                    // Counted in neither `found` nor `failed`: with 10 processed, 6 found and 1
                    // failed, 3 were booked here.
                    loadMissingCache()[key] = now;
                    cachesChanged = true;
                } else {
                    loadRetryCache()[key] = now;
                    cachesChanged = true;
                    ++misses[static_cast<size_t>(miss)];
                    ++failed;
                }
            }
            // A cut leaves the loop before this, so a cut during the fifth job logs 4 as the
            // number done.
            ++processed;
        }
    }
    // Stored before `cut`, so a thread that sees the refusedWrite cut also finds its errno.
    refusedWrite = conditions.refusedWrite();
    cut = conditions.cut();
    if (cut == ScrapeCut::offline) {
        platform::logLine(
            "box art: no picture server could be reached; the run ends after %d of %d",
            processed.load(), total.load());
        pauseBoxArtForNewGames(steadySeconds());
    } else if (cut == ScrapeCut::untrusted) {
        platform::logLine(
            "box art: no picture server could be verified; the run ends after %d of %d",
            processed.load(), total.load());
    } else if (cut == ScrapeCut::refusedWrite) {
        platform::logLine("box art: %s; the run ends after %d of %d",
                          platform::fileErrorWords(refusedWrite, "").c_str(), processed.load(),
                          total.load());
    }
    // Reached after a stop or a cut as well, so the jobs booked before it keep their entries.
    if (cachesChanged) {
        std::lock_guard<std::mutex> lock(scrapeCacheMutex);
        saveScrapeCaches();
    }
}

}  // namespace tools
