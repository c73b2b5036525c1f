#include "ui/session/stopped_renames.h"

#include <SDL.h>

#include <atomic>
#include <string>

#include "platform/background_job.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/renderer.h"
#include "platform/stages.h"
#include "tools/name_fixer.h"
#include "ui/session/app.h"

namespace ui {

namespace {

// How often the wait looks whether the worker has something to show, and how long a frame
// that shows it stands: a present need not wait for the display.
constexpr uint32_t kLookMs = 5;
constexpr uint32_t kFrameMs = 16;

// What the worker does, as the window says it: its message, with the games it has done of an
// undo it finishes.
std::string doingText(const platform::BackgroundJob& job) {
    std::string text = job.message();
    const int32_t total = job.total;
    if (total > 0) text += ": " + std::to_string(job.done.load()) + "/" + std::to_string(total);
    return text + "\xE2\x80\xA6";
}

void drawDoing(App& app, const std::string& text) {
    app.drawBackground(app.theme.bgTop);
    app.drawTextBox(2, text, 100, 340, 1080, 0, app.theme.text, 1);
    platform::presentFrame(app.renderer);
    SDL_Delay(kFrameMs);
}

}  // namespace

StoppedRenamesEnd finishStoppedRenames(App& app) {
    StoppedRenamesEnd end;
    tools::FinishedRenames finished;
    platform::BackgroundJob job;
    const auto body = [&finished, &job] { finished = tools::finishStoppedRenames(&job); };
    if (!job.start(body)) finished = tools::finishStoppedRenames();
    platform::setStage("finishing the renames that were stopped");
    // The window answers meanwhile, and says what is done once there is work; a quit stops the
    // worker between two games, and the next start goes on from there.
    std::string shown;
    const auto drawWhile = [&](const std::atomic<bool>& busy) {
        while (busy) {
            if (!platform::pumpEvents() && !job.stopRequested) {
                end.quit = true;
                job.stop();
            }
            const std::string doing = job.message();
            if (doing.empty()) {
                SDL_Delay(kLookMs);
                continue;
            }
            if (doing != shown) platform::logLine("on screen: %s", doing.c_str());
            shown = doing;
            drawDoing(app, doingText(job));
        }
    };
    drawWhile(job.busy);
    job.join();
    if (finished.cut || !finished.toStore.journal) return end;
    // A check that runs writes the snapshot that the rows go into: it stops before its next file.
    app.librarySnapshot.stopRequested = true;
    drawWhile(app.librarySnapshot.running);
    app.librarySnapshot.join();
    // Another device may have written the records meanwhile: they are read again, with this
    // session's changes on top, before the renames' records move.
    app.library.readFileAgain();
    if (tools::storeFinishedRenames(app.library, finished, &app.librarySnapshot) &&
        finished.toStore.undo && !finished.batches.empty()) {
        end.restored = finished.batches.back().size();
    }
    return end;
}

}  // namespace ui
