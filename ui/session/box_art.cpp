/*
 * Starts and stops the box-art scraper for the interface and carries its progress back to the
 * screen. Everything goes through app.scraper: downloadBoxArt hands it the systems and settings,
 * collectBoxArtResult polls its finished flag and found count, and the progress functions read its
 * counters. boxArtFoundShown remembers the count last acted on.
 */
#include "ui/session/box_art.h"

#include "platform/log.h"
#include "platform/utf8.h"
#include "tools/box_art_requests.h"
#include "tools/offline_pause.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr size_t kProgressLineBytes = 127;

}  // namespace

// As scraper.running is tested first, the folder isn't looked for during a run, so a press to stop
// gets through even when the folder has gone.
void App::downloadBoxArt(const library::System* entry, bool automatic) {
    // The pictures go into the data folder; the automatic run waits for a later session. A
    // press while a run goes on stops it.
    if (!scraper.running &&
        (automatic ? dataFolderAwayNow(*this) : refusedWhileDataFolderAway(*this)))
        return;
    tools::BoxArtSettings settings;
    settings.media = media;
    settings.backgroundArt = displayOptions.backgroundArt;
    const std::string message = tools::downloadBoxArt(scraper, systems, entry, automatic, settings);
    if (!message.empty()) toast(*this, message);
}

void startBoxArtForNewGames(App& app) {
    if (!app.autoBoxArt) return;
    const int64_t pause = tools::boxArtForNewGamesPause(tools::steadySeconds());
    if (pause > 0) {
        platform::logLine(
            "box art for new games waits %lld s more: the picture servers couldn't be reached",
            static_cast<long long>(pause));
        return;
    }
    app.downloadBoxArt(nullptr, true);
}

void collectBoxArtResult(App& app) {
    tools::Scraper& scraper = app.scraper;
    // The exchange reads and clears the flag in one step, so each ending is reported once.
    if (scraper.finished.exchange(false)) {
        app.clearPictureCache();
        // Left at 12, say, the next idle frame would compare it with 0 and forget the missing
        // pictures again for nothing.
        app.boxArtFoundShown = 0;
        const std::string message =
            tools::boxArtDoneMessage(scraper.found, scraper.total, scraper.missCounts(),
                                     scraper.automatic, scraper.cut, scraper.refusedWrite);
        // Logged too: a run's outcome is what a user's log is read for.
        if (!message.empty()) tell(app, message);
        return;
    }
    // Idle counts as 0. If the count goes from 3 to 5 between two frames, the missing pictures are
    // forgotten once, not twice.
    const int32_t found = scraper.running ? scraper.found.load() : 0;
    if (found != app.boxArtFoundShown) {
        app.boxArtFoundShown = found;
        forgetMissingPictures(app.pictureCache);
    }
}

std::string boxArtProgressLine(const App& app) {
    const tools::Scraper& scraper = app.scraper;
    return platform::utf8Cut(
        tools::boxArtProgressText(scraper.label, scraper.processed, scraper.total, scraper.found),
        kProgressLineBytes);
}

float boxArtProgressFill(const App& app) {
    return tools::boxArtProgressFraction(app.scraper.processed, app.scraper.total);
}

}  // namespace ui
