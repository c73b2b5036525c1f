/*
 * Works out what the game options overlay shows and which game it acts on. A caller first takes a
 * copy of the game from gameOptionsGame; its true result means that game.system indexes
 * App::systems, which the other functions here rely on without checking again. Library records and
 * the journal are looked up by the key made of the system's ROM folder and the game's file. Two
 * results are cached in App, since the overlay asks for them on each draw: the emulator text until
 * someone clears it, and the journal until another key is asked for.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include "library/emulator_choice.h"
#include "library/journal.h"
#include "platform/clock_profiles.h"
#include "platform/text_utils.h"
#include "ui/overlays/game_options.h"
#include "ui/screens/play_time_text.h"
#include "ui/session/app.h"
#include "ui/session/shelf_entry.h"

namespace ui {

namespace {

void loadJournal(App& app, const std::string& key) {
    // Only a change of key reads the journal again. Code that changes this game's note or sessions
    // must update the cached fields or reset the key itself.
    if (key == app.optionsJournalKey) return;
    app.optionsJournalKey = key;
    app.optionsSessions = library::listSessions(key);
    app.optionsNote = library::readNote(key);
}

}  // namespace

bool gameOptionsGame(App& app, library::Game& game) {
    const library::System* entry = selectedShelfEntry(app);
    // Without games, selected is out of range whatever its value, so an empty entry ends here too.
    if (entry == nullptr || entry->selected < 0 ||
        entry->selected >= static_cast<int>(entry->games.size())) {
        return false;
    }
    // The copy is made before the system index is checked, so the caller's game may be overwritten
    // even when the result is false.
    game = entry->games[static_cast<size_t>(entry->selected)];
    return game.system >= 0 && game.system < static_cast<int>(app.systems.size());
}

void leaveEmptiedEntry(App& app, int id) {
    library::System* entry = selectedShelfEntry(app);
    // An entry that left the shelf leaves the selection on a neighbour: the games screen must
    // not go on showing a list the user never opened.
    if (entry == nullptr || selectedShelfId(app) != id || entry->games.empty()) {
        app.screen = Screen::Home;
        return;
    }
    // The list isn't empty here, so the upper bound is at least 0. With the last of 5 games
    // selected (index 4) and one removed, the selection moves to index 3.
    entry->selected = std::min(entry->selected, static_cast<int>(entry->games.size()) - 1);
}

// A deadline of 0 means no press is waiting. For a deadline of 100 and now 16 ticks before the
// wrap, the difference is 116, so it is still pending; at the deadline itself it is 0 and the wait
// is over.
bool gameDeletePending(const App& app, uint32_t now) {
    // Ticks compared by subtraction: the deadline may lie past a wrap of the counter.
    return app.deleteGameDeadline != 0 && static_cast<int32_t>(app.deleteGameDeadline - now) > 0;
}

const char* gameOptionsLabel(int row) {
    // The order must match GameOptionsRow, whose values index this table.
    static const char* const kLabels[kOptionsRowCount] = {
        "Favourite", "I own this game", "Clock profile", "Emulator", "Note", "Delete game", "Close",
    };
    return row >= 0 && row < kOptionsRowCount ? kLabels[row] : "";
}

std::string gameOptionsValue(App& app, const library::Game& game, int row, uint32_t now) {
    const library::System& system = app.systems[static_cast<size_t>(game.system)];
    const std::string key = library::gameKey(system.romFolder, game.file);
    library::LibraryEntry& entry = app.library.entries[key];
    switch (row) {
        case kOptionsFavourite:
            return entry.fav ? "On" : "Off";
        case kOptionsOwned:
            return entry.owned ? "Yes" : "No";
        case kOptionsClockProfile:
            // An empty clock means the game has no choice of its own and follows the system's
            // profile, which is named in brackets.
            if (!entry.clock.empty()) {
                return platform::clockProfileLabel(platform::parseClockProfile(entry.clock));
            }
            return "System default (" +
                   platform::clockProfileLabel(platform::parseClockProfile(system.clock)) + ")";
        case kOptionsEmulator:
            // The stored choice, which runs the game once it is installed; until then the
            // launch falls back to another.
            if (app.optionsEmulatorText.empty()) {
                // Worked out only while the cache is empty. changeChoice clears it after a new
                // choice, otherwise the old name would stay on screen.
                const std::string chosen = library::chosenEmulator(app.systems, app.library, game);
                const bool installed = library::emulatorInstalled(chosen);
                app.optionsEmulatorText = platform::fileName(chosen);
                if (system.alternatives.empty()) {
                    app.optionsEmulatorText +=
                        installed ? " (only one)" : " (only one, not installed)";
                } else if (!installed) {
                    app.optionsEmulatorText += " (not installed)";
                }
            }
            return app.optionsEmulatorText;
        case kOptionsNote:
            loadJournal(app, key);
            return app.optionsNote.empty() ? "Add one" : "Edit";
        case kOptionsDelete:
            return gameDeletePending(app, now) ? "Press A again to delete" : "";
        default:
            return "";
    }
}

std::string gameOptionsSummary(App& app, const library::Game& game) {
    const library::System& system = app.systems[static_cast<size_t>(game.system)];
    const library::LibraryEntry& entry =
        app.library.entries[library::gameKey(system.romFolder, game.file)];
    // Widened before adding, so that two large counts can't overflow 32 bits.
    const int64_t plays = int64_t{entry.plays} + entry.other_plays;
    if (plays < 1) return system.name + "  \xC2\xB7  not played yet";
    // Both sums come from files synced between devices: kept within the 32-bit range.
    const int64_t seconds = std::min<int64_t>(int64_t{entry.play_seconds} + entry.other_seconds,
                                              std::numeric_limits<int32_t>::max());
    const std::string time = playTimeText(static_cast<int32_t>(seconds));
    // The time text may be empty; the comma is then left out as well, giving "played 1 time".
    return system.name + "  \xC2\xB7  played " + std::to_string(plays) + " time" +
           (plays == 1 ? "" : "s") + (time.empty() ? "" : ", ") + time;
}

void refreshGameJournal(App& app, const library::Game& game) {
    const library::System& system = app.systems[static_cast<size_t>(game.system)];
    loadJournal(app, library::gameKey(system.romFolder, game.file));
}

}  // namespace ui
