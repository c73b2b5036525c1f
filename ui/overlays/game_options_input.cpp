#include <SDL.h>

#include <vector>

#include "library/emulator_choice.h"
#include "library/unix_time.h"
#include "library/unsaved_plays.h"
#include "platform/buttons.h"
#include "platform/clock_profiles.h"
#include "ui/overlays/game_options.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/frame_input.h"
#include "ui/session/shelf_entry.h"

namespace ui {

namespace {

int wrapped(int value, int count) {
    return ((value % count) + count) % count;
}

// One step of the row's choice; the rows without one are left alone.
void changeChoice(App& app, const library::Game& game, int row, int step) {
    library::System& system = app.systems[static_cast<size_t>(game.system)];
    library::LibraryEntry& entry =
        app.library.entries[library::gameKey(system.romFolder, game.file)];
    switch (row) {
        case kOptionsFavourite:
            entry.fav = !entry.fav;
            entry.fav_changed = library::unixNow();
            break;
        case kOptionsOwned:
            entry.owned = !entry.owned;
            entry.owned_changed = library::unixNow();
            break;
        case kOptionsClockProfile: {
            const std::vector<platform::ClockProfile>& profiles =
                platform::availableClockProfiles();
            const int count = static_cast<int>(profiles.size());
            if (count == 0) return;
            int current = 0;
            for (int i = 0; i < count; ++i) {
                if (platform::clockProfileKey(profiles[static_cast<size_t>(i)]) == entry.clock) {
                    current = i;
                }
            }
            entry.clock = platform::clockProfileKey(
                profiles[static_cast<size_t>(wrapped(current + step, count))]);
            entry.clock_changed = library::unixNow();
            break;
        }
        case kOptionsEmulator: {
            const int alternatives = static_cast<int>(system.alternatives.size());
            if (alternatives == 0) return;
            entry.quick_exits = 0;
            // 0 is the system's default, j the j-th alternative; a stored index out of that
            // range (systems.ini lost alternatives) still lands on one of them.
            entry.emulator = wrapped(entry.emulator + step, alternatives + 1);
            const std::string& path =
                entry.emulator == 0 ? system.emulator
                                    : system.alternatives[static_cast<size_t>(entry.emulator - 1)];
            entry.emulator_name = library::emulatorIdentity(system, path);
            entry.emulator_changed = library::unixNow();
            app.optionsEmulatorText.clear();
            break;
        }
        default:
            return;
    }
    // Held until a save stores it: while library.tsv can't be read, across the sessions of
    // the run, and on top of the file's records once it reads.
    library::holdChoices(app.library.unsaved, library::gameKey(system.romFolder, game.file), entry);
    // The change time is stamped: the account carries the choice to the other devices.
    app.account.requestSync();
}

}  // namespace

void App::gameOptionsInput(const FrameInput& input) {
    const uint32_t now = SDL_GetTicks();
    const Directions& moves = input.directions;
    library::Game game;
    if (!gameOptionsGame(*this, game)) {
        // The game went away under the overlay (a rescan or a sync): nothing left to show.
        closeGameOptions();
        return;
    }
    if (moves.down) gameOptionsRow = wrapped(gameOptionsRow + 1, kOptionsRowCount);
    if (moves.up) gameOptionsRow = wrapped(gameOptionsRow - 1, kOptionsRowCount);
    const bool a = (input.pressed & platform::kButtonA) != 0;
    const int step = moves.left ? -1 : (moves.right || a) ? 1 : 0;
    if (step != 0) changeChoice(*this, game, gameOptionsRow, step);
    if (a && gameOptionsRow == kOptionsNote) {
        editGameNote(*this, game);
        return;
    }
    if (a && gameOptionsRow == kOptionsDelete) {
        pressDeleteGame(*this, game, now);
        return;
    }
    if (moves.up || moves.down) dropDeleteConfirmation(*this, game);
    if ((input.pressed & (platform::kButtonB | platform::kButtonY)) != 0 ||
        (a && gameOptionsRow == kOptionsClose)) {
        closeGameOptions();
    }
}

void App::closeGameOptions() {
    library::Game game;
    if (gameOptionsGame(*this, game)) dropDeleteConfirmation(*this, game);
    gameOptionsOpen = false;
    deleteGameDeadline = 0;
    library.save();
    const int id = selectedShelfId(*this);
    rebuildCollections(*this);
    rebuildShelf(*this);
    selectShelfEntry(*this, id);
    leaveEmptiedEntry(*this, id);
}

}  // namespace ui
