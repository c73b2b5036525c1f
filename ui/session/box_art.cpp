#include "ui/session/box_art.h"

#include "tools/box_art_requests.h"
#include "ui/session/app.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"
#include "ui/utf8_cut.h"

namespace ui {

namespace {

constexpr size_t kProgressLineBytes = 127;

}  // namespace

void App::downloadBoxArt(const library::System* entry, bool automatic) {
    BoxArtSettings settings;
    settings.media = media;
    settings.backgroundArt = displayOptions.backgroundArt;
    const std::string message = ::downloadBoxArt(scraper, systems, entry, automatic, settings);
    if (!message.empty()) toast(*this, message);
}

void collectBoxArtResult(App& app) {
    Scraper& scraper = app.scraper;
    if (scraper.finished.exchange(false)) {
        app.clearPictureCache();
        app.boxArtFoundShown = 0;
        const std::string message =
            boxArtDoneMessage(scraper.found, scraper.total, scraper.failed, scraper.automatic);
        if (!message.empty()) toast(app, message);
        return;
    }
    const int32_t found = scraper.running ? scraper.found.load() : 0;
    if (found != app.boxArtFoundShown) {
        app.boxArtFoundShown = found;
        forgetMissingPictures(app.pictureCache);
    }
}

std::string boxArtProgressLine(const App& app) {
    const Scraper& scraper = app.scraper;
    return utf8Cut(
        boxArtProgressText(scraper.label, scraper.processed, scraper.total, scraper.found),
        kProgressLineBytes);
}

float boxArtProgressFill(const App& app) {
    return boxArtProgressFraction(app.scraper.processed, app.scraper.total);
}

}  // namespace ui
