#pragma once
// The frame's place for the background jobs' results, between the sounds and the input; Plus
// is taken here too.
#include <cstdint>

namespace ui {

class App;

// How often the Store's automatic update-all runs once it has started.
inline constexpr uint32_t kUpdateAllEveryMs = 21600000;

// False when the loop must end: Plus, or an installed update that restarts the program.
bool collectJobResults(App& app, uint64_t pressed);

// Settings or play records that could not be saved: one message for a run of failures, worded
// by the cause, which a good save of both ends.
void takeSaveFailures(App& app);
// The last word of the start-up, so that no other start-up message hides it: a settings.ini
// that is there but can't be read, and why; once a run until it reads again.
void tellUnreadableSettings(App& app);
// At the end of a session: the settings and play records whose last save failed (or waits for
// settings.ini to read again), and the plays that no save holds, are saved again, since the cause
// may have passed by now or library.tsv read again.
void retryFailedSaves(App& app);
// A finished library check: one message with the counts when it found missing or changed
// files.
void takeLibraryCheckResult(App& app);
// A finished backup: its message, which after the start-up backup only a failure shows.
void takeBackupResult(App& app);
// A finished file-name check: its proposals go to the rename preview, which opens in place of
// the settings; with none, a message says why.
void takeNameCheckResult(App& app);

// The first automatic update-all of a session: with automatic updates on and none run yet in
// this session, the catalog read when the list is empty, then Store::updateAll.
void startFirstUpdateAll(App& app, uint32_t now);
// Once the first has run: another update-all when more than six hours have passed since the
// last one and no Store job runs.
void periodicUpdateAll(App& app, uint32_t now);
// The Store's finished job: the catalog read again when the job saved a new one (the selection
// kept inside it), and unless the job was quiet its message and a rescan of every system.
void takeStoreResult(App& app);

}  // namespace ui
