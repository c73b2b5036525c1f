// The Store screen's buttons: B back home, the moves, A install, X check for updates, Y twice
// remove.
#include <SDL.h>

#include <algorithm>

#include "platform/buttons.h"
#include "platform/platform_names.h"
#include "ui/screens/store_parts.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"

namespace ui {

int32_t movedStoreSelection(int32_t selection, int count, const FrameInput& input) {
    const int32_t last = std::max(count - 1, 0);
    selection = std::clamp(selection, 0, last);
    if (input.directions.down) selection = std::min(selection + 1, last);
    if (input.directions.up) selection = std::max(selection - 1, 0);
    if (input.pressed & platform::kButtonR) selection = std::min(selection + kStoreRows, last);
    if (input.pressed & platform::kButtonL) selection = std::max(selection - kStoreRows, 0);
    return selection;
}

void storeInputAt(App& app, const FrameInput& input, uint32_t now) {
    if (input.pressed & platform::kButtonB) {
        app.screen = Screen::Home;
        return;
    }
    const int n = static_cast<int>(app.store.modules.size());
    if (n == 0) return;
    app.storeSelection = movedStoreSelection(app.storeSelection, n, input);
    const uint64_t actions = platform::kButtonA | platform::kButtonX | platform::kButtonY;
    if ((input.pressed & actions) == 0) return;
    if (app.store.busy.load()) {
        toast(app, "Wait for the current download to finish");
        return;
    }
    // The emulators go into the data folder.
    if (refusedWhileDataFolderAway(app)) return;
    // A copy: the removal below rescans, and a catalog reload may replace the list.
    const store::StoreModule module = app.store.modules[app.storeSelection];
    if (input.pressed & platform::kButtonA) app.store.install(module);
    if (input.pressed & platform::kButtonX) app.store.checkUpdates();
    if ((input.pressed & platform::kButtonY) && app.store.isInstalled(module)) {
        // Compared by subtraction, so a wrap of the tick counter does no harm.
        const bool confirmed = app.storeRemoveId == module.id &&
                               static_cast<int32_t>(app.storeRemoveDeadline - now) > 0;
        if (!confirmed) {
            app.storeRemoveId = module.id;
            app.storeRemoveDeadline = now + kStoreRemoveMs;
            toastAt(app, "Press Y again to remove " + module.name, now);
            return;
        }
        toastAt(app,
                app.store.removeModule(module)
                    ? module.name + " moved to the " + platform::kRecycleBinName
                    : "Couldn't remove " + module.name,
                now);
        app.storeRemoveId.clear();
        app.rescanAll();
    }
}

void storeInput(App& app, const FrameInput& input) {
    storeInputAt(app, input, SDL_GetTicks());
}

}  // namespace ui
