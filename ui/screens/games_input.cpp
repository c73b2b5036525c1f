/*
 * Handles one frame of input on the games screen. The selection moves first, so a button pressed
 * in the same frame acts on the newly selected game. The result is that of launchGame when a game
 * is started, otherwise false.
 */
#include <SDL.h>

#include <algorithm>

#include "library/collections.h"
#include "platform/buttons.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/session/shelf_entry.h"

namespace ui {

namespace {

// Moves never wrap; up and down move only in the grid.
int movedGame(int sel, int n, GamesView view, uint64_t pressed, const Directions& d) {
    const int columns = std::max(cardMetrics.gridColumns, 1);
    if (d.right && sel + 1 < n) sel += 1;
    if (d.left && sel > 0) sel -= 1;
    if (view == GamesView::Grid) {
        // Down stops at the last game even when that is not straight below: with 12 games in 5
        // columns, index 8 goes to 11.
        if (d.down) sel = std::min(sel + columns, n - 1);
        if (d.up && sel - columns >= 0) sel -= columns;
    }
    // R and L jump two grid rows' worth of games in every view, stopping at the ends.
    if (pressed & platform::kButtonR) sel = std::min(sel + 2 * columns, n - 1);
    if (pressed & platform::kButtonL) sel = std::max(sel - 2 * columns, 0);
    return sel;
}

}  // namespace

bool gamesInput(App& app, const FrameInput& input) {
    library::System* entry = selectedShelfEntry(app);
    if (!entry) {
        app.screen = Screen::Home;
        return false;
    }
    const int n = static_cast<int>(entry->games.size());
    if (n > 0) {
        // The stored index may lie outside the list, so it is brought into range before the move.
        const int sel = std::clamp(entry->selected, 0, n - 1);
        entry->selected = movedGame(sel, n, app.gamesView, input.pressed, input.directions);
    }
    if (input.pressed & platform::kButtonB) {
        app.screen = Screen::Home;
        // Leaving the search results ends the search. The return keeps the steps below from using
        // entry after the shelf was rebuilt.
        if (entry == &app.collections[library::kSearchCollection]) {
            app.searching = false;
            rebuildShelf(app);
            return false;
        }
    }
    if (input.pressed & platform::kButtonX) app.downloadBoxArt(entry, false);
    if (input.pressed & platform::kButtonZL) {
        app.shelfScroll = 0;
        app.gamesView = nextGamesView(app.gamesView);
        // The scroll position starts at the selected game, or at 0 for an empty list.
        app.gamesScroll = static_cast<float>(n > 0 ? entry->selected : 0);
        app.screenChangedAt = SDL_GetTicks();
        app.saveSettings();
    }
    if ((input.pressed & platform::kButtonY) && n > 0) {
        app.gameOptionsOpen = true;
        app.gameOptionsRow = 0;
        app.optionsEmulatorText = "";
    }
    if ((input.pressed & platform::kButtonA) && n > 0) {
        // Passed on as a copy, so it stays valid whatever the launch does to the entry's list.
        const library::Game game = entry->games[entry->selected];
        return app.launchGame(game, isContinueEntry(app, *entry));
    }
    return false;
}

}  // namespace ui
