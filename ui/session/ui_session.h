#pragma once

namespace ui {

class App;

// At start-up, with crash reports on, the one-time notice that they are (saved as shown);
// otherwise the crash hint below.
void showCrashNotice(App& app);

// With crash reports off, a crash of the last game that is still pending becomes a toast once:
// the crash is dismissed as it is shown, so the hint never repeats for it.
void showCrashHint(App& app);

// The shut-down's stop of the library check, the backup and the file-name check, in this
// order; each is joined before the next is asked.
void stopLibraryWorkers(App& app);

// Runs one whole UI session: 0, or 1 when SDL, the window, the renderer or the fonts fail.
int runUi();

}  // namespace ui
