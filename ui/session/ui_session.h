#pragma once
#include <functional>

namespace ui {

class App;

// At start-up, with crash reports on, the one-time notice that they are (saved as shown);
// otherwise the crash hint below. Neither while settings.ini can't be read.
void showCrashNotice(App& app);

// With crash reports off, a crash of the last game that is still pending becomes a toast once:
// the crash is dismissed as it is shown, so the hint never repeats for it.
void showCrashHint(App& app);

// The shut-down's stop of the library check, the backup and the file-name check, in this
// order; each is joined before the next is asked.
void stopLibraryWorkers(App& app);

// The workers that stopLibraryWorkers waits for, in its order.
enum class LibraryWorker { Check, Backup, NameCheck };
// Test-only entry: called by stopLibraryWorkers with each worker just before it waits for that
// one, so that a test knows how far the shut-down has come; empty to remove.
void setLibraryWorkerWaitHookForTest(std::function<void(LibraryWorker)> hook);

// Books the game that has just ended: its play time, its journal entry, and for a quick exit
// the crash-loop rule. How its program ended is told when it crashed, or ended at once and not
// cleanly, and so is an emulator that ran in place of the chosen one. The frame loop saves the
// booking, and the plays that earlier sessions of this run couldn't save, after the first frame.
// While systems.ini can't be read the booking waits (App::lastGameWaits).
void bookLastSession(App& app);

// Runs one whole UI session: 0, or 1 when SDL, the window, the renderer or the fonts fail.
int runUi();

}  // namespace ui
