/*
 * Polls the updater from the frame loop and turns a finished update into a restart, a toast or the
 * Store's first update-all. The changed flag gates that handling, while the progress test reads
 * the state directly on each call.
 */
#include "ui/session/self_update.h"

#include <SDL.h>

#include <string>

#include "platform/program_entry.h"
#include "platform/renderer.h"
#include "store/updater.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/session/app.h"
#include "ui/session/job_results.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

constexpr uint32_t kRestartScreenMs = 1200;

// Presents one frame and then sleeps on the calling thread, so the message can be read before the
// restart is requested.
void showRestartScreen(App& app, const std::string& message) {
    drawRestartScreen(app, message);
    platform::presentFrame(app.renderer);
    SDL_Delay(kRestartScreenMs);
}

}  // namespace

void drawRestartScreen(App& app, const std::string& message) {
    app.drawBackground(app.theme.bgTop);
    drawSparkle(app.renderer, 640, 240, 34, app.theme.accent);
    // The message on the lines above "Restarting...".
    app.drawTextBox(2, message, 100, 320, 1080, 400 - 320, app.theme.text, 1);
    app.drawText(0, "Restarting...", 640, 400, app.theme.textDim, 1);
}

bool collectUpdaterResult(App& app) {
    store::Updater& updater = app.updater;
    // Reads and clears the flag in one step, before the state is loaded, so a change flagged
    // afterwards is still seen by the next call.
    if (!updater.changed.exchange(false)) return true;
    switch (updater.state.load()) {
        case store::UpdaterState::Updated:
            showRestartScreen(app, updater.message());
            platform::requestRestart();
            return false;
        case store::UpdaterState::Failed: {
            const std::string message = updater.message();
            if (message != store::couldntCheckForUpdates) toast(app, message);
            startFirstUpdateAll(app, SDL_GetTicks());
            break;
        }
        case store::UpdaterState::UpToDate:
            startFirstUpdateAll(app, SDL_GetTicks());
            break;
        // Other states, such as Downloading, use up the flag and let the loop go on.
        default:
            break;
    }
    return true;
}

bool updaterShowsProgress(const App& app) {
    const store::UpdaterState state = app.updater.state.load();
    return state == store::UpdaterState::Downloading || state == store::UpdaterState::Installing;
}

}  // namespace ui
