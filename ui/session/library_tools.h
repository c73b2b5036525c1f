#pragma once
// The library tools as the interface runs them: the library check over every game file, the
// file-name check's renames and their undo, and the progress lines of the three jobs. The
// settings rows call the App's functions declared in app.h (fixFileNames, undoLastRename,
// openLibraryCheck, backUpNow) and show libraryCheckValue.
#include <optional>
#include <string>
#include <vector>

namespace ui {

class App;

// One line of the library-check panel.
struct LibraryCheckLine {
    std::string text;      // "<system>  ·  <file name without its extension>"
    bool missing = false;  // a missing file; false for a changed one
};

// One progress line of a running job, with the fraction its bar shows.
struct ProgressLine {
    std::string text;
    float fill = 0;
};

// Hands every game of every system, in order, to the library check (ignored while one runs,
// and while systems.ini can't be read).
void startLibrarySnapshot(App& app);
// The check's missing files, then its changed ones.
std::vector<LibraryCheckLine> libraryChangeLines(const App& app);
// "Only the first 50000 entries of <ROM folder> were read" (", and of 2 other ROM folders" for
// more), for the systems whose scan ran out of its entry budget; empty when none did.
std::string cutScanText(const App& app);
// cutScanText as a standing notice, once a run for the same folders.
void tellCutScans(App& app);
// The library-check panel's summary of its lines (libraryChangeLines): "All 40 games are where
// Quorvex last saw them." (and cutScanText after it when a scan was cut), or "1 missing, 2
// changed since Quorvex last checked. Restore them, or accept the SD card as it is now."
std::string libraryCheckSummary(const App& app, const std::vector<LibraryCheckLine>& lines);
// The value of the settings row "Library check": "Checking 3/40", "1 needs a look",
// "All 40 games OK" or "Not checked yet".
std::string libraryCheckValue(const App& app);

// The rename preview's "Rename all": the renames start in the background (App::renameRun),
// the preview staying open with its progress line; nothing while a run goes on.
void renameAll(App& app);
// A finished Rename all or Undo: the play records and the library check's rows moved along
// (once a library check that runs has stopped), the preview closed, the games rescanned and the
// result told; an undo that waited for it starts then. A run that the data folder's going
// stopped is told, and finished from its record once the folder is back.
void takeRenameResult(App& app);
// At the session's end: a run goes on to the end of the game it is moving, then stops, and its
// play records and the library check's rows follow what it moved (but for a run that the data
// folder's going stopped, which the session finishes once it is back, or the next start).
void endRenameRun(App& app);

// The progress lines, each while its job runs: "Checking names 3/40 · <file>";
// "Backing up saves and settings..."; "Checking your games 12/400", only for a check of more
// than 50 files.
std::optional<ProgressLine> nameCheckProgress(const App& app);
// "Renaming 812/3000…" or "Restoring…", while Rename all or Undo runs.
std::optional<ProgressLine> renameProgress(const App& app);
std::optional<ProgressLine> backupProgress(const App& app);
std::optional<ProgressLine> libraryCheckProgress(const App& app);

}  // namespace ui
