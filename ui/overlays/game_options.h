#pragma once
// The game options overlay over the games screen: the selected game's marks, clock profile,
// emulator, note and delete, with its play summary and journal.
#include <cstdint>
#include <string>

#include "library/system.h"

namespace ui {

class App;

// The rows in their fixed order.
enum GameOptionsRow : int32_t {
    kOptionsFavourite = 0,
    kOptionsOwned = 1,
    kOptionsClockProfile = 2,
    kOptionsEmulator = 3,
    kOptionsNote = 4,
    kOptionsDelete = 5,
    kOptionsClose = 6,
    kOptionsRowCount = 7,
};

// The panel, centred on the screen: the title, the rows 70 px apart, the summary below them.
inline constexpr int kOptionsRowPitch = 70;
inline constexpr int kOptionsPanelWidth = 760;
inline constexpr int kOptionsPanelHeight = kOptionsRowCount * kOptionsRowPitch + 180;
inline constexpr int kOptionsPanelTop = (720 - kOptionsPanelHeight) / 2;
// The first row's label line, and where the last row's highlight ends (the summary's band
// reaches from there to the panel's bottom edge).
inline constexpr int kOptionsFirstRowY = kOptionsPanelTop + 124;
inline constexpr int kOptionsRowsBottom =
    kOptionsFirstRowY + kOptionsRowPitch * (kOptionsRowCount - 1) + 46;

// A second A on Delete game within this many ms moves the game to the Trash.
inline constexpr uint32_t kDeleteConfirmMs = 4000;

// The selected game of the selected home entry, copied; false when there is none or its
// system index names no system.
bool gameOptionsGame(App& app, library::Game& game);

// After the shelf was rebuilt with the entry id reselected: the home screen when that entry
// is gone from the shelf or has no games left, else its selected game kept within its games.
void leaveEmptiedEntry(App& app, int id);

// A row's label and the value drawn beside it (empty: none). The emulator value is the
// cached App::optionsEmulatorText, worked out again when empty.
const char* gameOptionsLabel(int row);
std::string gameOptionsValue(App& app, const library::Game& game, int row, uint32_t now);
// The journal cache (App::optionsJournalKey, optionsSessions, optionsNote) for the game.
void refreshGameJournal(App& app, const library::Game& game);
// True while a first press on Delete game waits for its second.
bool gameDeletePending(const App& app, uint32_t now);
// "<system>  ·  played 3 times, about 20 min" or "<system>  ·  not played yet".
std::string gameOptionsSummary(App& app, const library::Game& game);

// The note dialog for the game: the journal's note file written, or removed when emptied.
void editGameNote(App& app, const library::Game& game);
// Ends a first press on Delete game that waits for its second, and takes its prompt off the
// toast: once the overlay closes or another row is chosen, A no longer deletes, and the prompt
// would lie over the screen beneath (the games screen's title) for the rest of its time.
void dropDeleteConfirmation(App& app, const library::Game& game);
// One press of A on Delete game: the first warns, a second before the deadline moves the
// game's files to the Trash and takes the game off every list.
void pressDeleteGame(App& app, const library::Game& game, uint32_t now);

}  // namespace ui
