#pragma once
// Which pictures a box-art run fetches, and the run's start, stop and messages. The user
// interface passes in its systems, the entry shown and its settings; what it must show comes
// back as a toast text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/system.h"
#include "tools/scrape_conditions.h"
#include "tools/scrape_job.h"

namespace tools {

class Scraper;

// The picture kinds in their fixed order, each with its folder in the system's ROM folder.
struct PictureKind {
    const char* folder;  // "covers", "snaps", "titles"
    const char* kind;    // "Named_Boxarts", "Named_Snaps", "Named_Titles"
};
extern const PictureKind pictureKinds[3];

// The settings of settings.ini that choose the kinds.
struct BoxArtSettings {
    bool media = true;          // `media`: title screens in manual runs
    bool backgroundArt = true;  // `background_art`: snaps
};

// How many of pictureKinds a run looks at: 3 with `media` in a manual run, else 2 with
// `background_art`, else 1. An automatic run never fetches title screens.
int boxArtKindCount(const BoxArtSettings& settings, bool automatic);

// Appends the game's missing pictures among the first `kinds` kinds: those with no file in the
// kind's folder under any ending the pictures are looked for under (platform_names.h). The game's
// own system (its index into `systems`) gives the ROM folder and art name; nothing is added when it
// has no art name. `skip` (may be empty) leaves a job out; automatic runs pass Scraper::shouldSkip.
void collectMissingArt(const std::vector<library::System>& systems, const library::Game& game,
                       int kinds, const std::function<bool(const ScrapeJob&)>& skip,
                       std::vector<ScrapeJob>& jobs);

// What one press of "Download box art now", X on the games screen or the automatic start asks.
struct BoxArtRequest {
    bool stopRun = false;         // a manual call while a run is going: stop it
    std::vector<ScrapeJob> jobs;  // start a run over these when not empty
    std::string label;            // the run's progress label
    std::string toast;            // shown when not empty
};

// `shown` is one system or collection, or null for every system of `systems` (the collections
// are not walked then); `running` is the Scraper's running flag.
BoxArtRequest planBoxArt(const std::vector<library::System>& systems, const library::System* shown,
                         bool automatic, const BoxArtSettings& settings, bool running);
// planBoxArt applied to the scraper: stops or starts its run. Returns the toast to show (empty
// for none).
std::string downloadBoxArt(Scraper& scraper, const std::vector<library::System>& systems,
                           const library::System* shown, bool automatic,
                           const BoxArtSettings& settings);

// Texts for the user interface.
// "Box art · %s  %d/%d  (%d found)", shown while the run goes on.
std::string boxArtProgressText(const std::string& label, int32_t processed, int32_t total,
                               int32_t found);
// The bar's fill: processed over the larger of total and 1.
float boxArtProgressFraction(int32_t processed, int32_t total);
// The toast when a run has finished (after clearing the picture cache): "Box art done: found
// %d of %d", and when some jobs went to the retry cache ". ", what they met by `misses` (see
// pictureMissWords) and "; Quorvex tries again later"; an automatic run gets "Downloaded box
// art for N game(s)", and nothing when it found none. A run that was cut short says why,
// automatic or not: offlineBoxArtToast, "Box art stopped: " and why a server couldn't be
// verified (online::requestFailureWords), or for a refused write "Box art stopped: " and its
// cause ("the disk is full", "the data folder is read-only", "permission denied") from the
// errno `refusedWrite`.
std::string boxArtDoneMessage(int32_t found, int32_t total, const PictureMisses& misses,
                              bool automatic, ScrapeCut cut, int refusedWrite);
// What the jobs without a picture met, joined by ", ": "N couldn't be reached (check Wi-Fi)"
// (no connection was made), the request failures' words for a server that couldn't be
// verified and for a connection that failed, each followed by " for N", "the picture server
// sent no usable picture for N", and "N couldn't be saved"; empty when none has words (the
// jobs a stop request ended).
std::string pictureMissWords(const PictureMisses& misses);
// The settings row: "Download box art now", or "Stop box art download" while a run is going.
std::string boxArtActionLabel(bool running);

extern const char* const stoppingBoxArtToast;  // "Stopping box art download..."
extern const char* const noBoxArtSourceToast;  // "No box art source for " + the system's name
// "Box art stopped: the picture servers couldn't be reached (check Wi-Fi)"
extern const char* const offlineBoxArtToast;

}  // namespace tools
