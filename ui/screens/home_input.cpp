#include <SDL.h>

#include <algorithm>

#include "platform/buttons.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/frame_input.h"
#include "ui/session/shelf_entry.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

// Right, then left (both wrap, in both layouts); in the grid also down, then up.
int movedSelection(int sel, int n, const Directions& d) {
    if (d.right) sel = (sel + 1) % n;
    if (d.left) sel = (sel + n - 1) % n;
    if (displayOptions.homeLayout == HomeLayout::Grid) {
        const int columns = homeGridColumns();
        if (d.down) {
            if (sel + columns < n) {
                sel += columns;
            } else if (sel / columns < (n - 1) / columns) {
                // The last row is shorter: down from above its end lands on its last entry.
                sel = n - 1;
            }
        }
        if (d.up && sel - columns >= 0) sel -= columns;
    }
    return sel;
}

}  // namespace

void homeInput(App& app, const FrameInput& input) {
    // X opens the Store, also with no systems at all; nothing else happens in this frame.
    if (input.pressed & platform::kButtonX) {
        // Its catalog and emulators lie in the data folder.
        if (refusedWhileDataFolderAway(app)) return;
        if (app.store.modules.empty()) app.store.load();
        app.store.refresh(app.storeCatalog);
        app.screen = Screen::Store;
        return;
    }
    if (app.shelf.empty()) return;
    const int n = static_cast<int>(app.shelf.size());
    // A selection left out of range by an outside change must not index past the shelf.
    const int old = std::clamp(app.shelfSelection, 0, n - 1);
    app.shelfSelection = movedSelection(old, n, input.directions);
    if (app.shelfSelection != old) app.homeSwitchAt = SDL_GetTicks();

    if (input.pressed & platform::kButtonY) {
        const int32_t id = app.shelf[app.shelfSelection];
        app.showAll = !app.showAll;
        rebuildShelf(app);
        selectShelfEntry(app, id);
        app.homeScroll = static_cast<float>(
            (cardMetrics.carouselCardWidth + cardMetrics.carouselGap) * app.shelfSelection);
        app.saveSettings();
    }
    if (input.pressed & platform::kButtonA) {
        const library::System* entry = selectedShelfEntry(app);
        if (entry == nullptr) return;
        app.screen = Screen::Games;
        app.gamesGridRow = std::max(entry->selected / cardMetrics.gridColumns - 1, 0);
        app.gamesGridScroll = static_cast<float>(
            app.gamesGridRow * (cardMetrics.gridRowGap + cardMetrics.gridCardHeight));
    }
}

}  // namespace ui
