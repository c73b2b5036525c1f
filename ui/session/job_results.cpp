#include "ui/session/job_results.h"

#include <SDL.h>

#include <algorithm>

#include "platform/buttons.h"
#include "ui/session/account_jobs.h"
#include "ui/session/app.h"
#include "ui/session/box_art.h"
#include "ui/session/self_update.h"
#include "ui/session/toast.h"

namespace ui {

bool collectJobResults(App& app, uint64_t pressed) {
    collectBoxArtResult(app);
    collectAccountResults(app);
    if (!collectUpdaterResult(app)) return false;
    periodicUpdateAll(app, SDL_GetTicks());
    if ((pressed & platform::kButtonPlus) != 0) return false;
    takeStoreResult(app);
    return true;
}

void startFirstUpdateAll(App& app, uint32_t now) {
    if (!app.autoUpdate || app.autoUpdateStarted) return;
    app.autoUpdateStarted = true;
    if (app.store.modules.empty()) app.store.load();
    app.store.updateAll();
    app.lastUpdateAllAt = now;
}

void periodicUpdateAll(App& app, uint32_t now) {
    if (!app.autoUpdateStarted || !app.autoUpdate || app.store.busy.load()) return;
    // By subtraction, so a wrap of the tick counter does no harm.
    if (now - app.lastUpdateAllAt <= kUpdateAllEveryMs) return;
    app.store.updateAll();
    app.lastUpdateAllAt = now;
}

void takeStoreResult(App& app) {
    if (!app.store.finished.exchange(false)) return;
    if (app.store.catalogChanged.exchange(false)) {
        app.store.load();
        const int count = static_cast<int>(app.store.modules.size());
        app.storeSelection = std::clamp(app.storeSelection, 0, std::max(count - 1, 0));
    }
    if (app.store.quiet.load()) return;
    toast(app, app.store.message());
    // An install or a removal changes which systems have their emulator.
    app.rescanAll();
}

}  // namespace ui
