#include "ui/session/library_tools.h"

#include <algorithm>
#include <utility>

#include "library/play_records.h"
#include "library/rom_scan.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/utf8.h"
#include "tools/backups.h"
#include "tools/library_snapshot.h"
#include "tools/name_fixer.h"
#include "tools/rename_run.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/stopped_renames.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

// A check of this many files or fewer ends before its progress line would be worth reading.
constexpr int32_t kQuietCheckFiles = 50;
constexpr size_t kNameCheckLineBytes = 159;

// The file name of a path without its extension: the text after the last '/', cut before its
// last '.'.
std::string fileTitle(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    return tools::fileStem(name);
}

// Why the records can't follow renames now, for a message that begins with `refused`; empty
// when they can. Renames of an earlier batch that library.tsv doesn't hold yet are stored first
// when they can be now (a new batch or an undo would put their journal out); `finished` gets the
// size of the last of them.
std::string whyRecordsCantFollow(App& app, const std::string& refused, size_t& finished) {
    finished = 0;
    if (!app.library.recordsReadable())
        return refused + ": library.tsv can't be read, and its records must move with them";
    if (!tools::renamedRecordsWait()) return "";
    // This session's saves store them once one succeeds.
    if (app.library.beforeReplace)
        return refused + ": the records of the last renames can't be saved yet";
    finished = finishStoppedRenames(app).restored;
    app.rescanAll();
    if (tools::renamedRecordsWait())
        return refused + ": the records of the last renames can't be saved yet";
    return "";
}

// True when the records can't follow renames now, which the log and the toast then say.
bool refusedWhileRecordsCantFollow(App& app, const std::string& refused, size_t& finished) {
    const std::string why = whyRecordsCantFollow(app, refused, finished);
    if (why.empty()) return false;
    platform::logLine("%s", why.c_str());
    toast(app, why);
    return true;
}

}  // namespace

void startLibrarySnapshot(App& app) {
    // Without the systems the games of systems.ini are not looked for, and would all be
    // reported missing.
    if (app.systemsReadError != 0) return;
    std::vector<tools::SnapFile> files;
    for (const library::System& system : app.systems) {
        for (const library::Game& game : system.games) {
            files.push_back({library::gameKey(system.romFolder, game.file), system.name});
        }
    }
    app.librarySnapshot.start(std::move(files));
}

std::vector<LibraryCheckLine> libraryChangeLines(const App& app) {
    std::vector<LibraryCheckLine> lines;
    for (const tools::SnapRecord& record : app.librarySnapshot.missing()) {
        lines.push_back({record.system + "  \xC2\xB7  " + fileTitle(record.path), true});
    }
    for (const tools::SnapRecord& record : app.librarySnapshot.changed()) {
        lines.push_back({record.system + "  \xC2\xB7  " + fileTitle(record.path), false});
    }
    return lines;
}

std::string cutScanText(const App& app) {
    std::string first;
    size_t others = 0;
    for (const library::System& system : app.systems) {
        if (!system.scanCut) continue;
        if (first.empty()) {
            first = platform::shownPath(system.romFolder);
        } else {
            ++others;
        }
    }
    if (first.empty()) return "";
    std::string text = "Only the first " + std::to_string(library::kScanEntryBudget) +
                       " entries of " + first + " were read";
    if (others > 0) {
        text +=
            ", and of " + std::to_string(others) + " other ROM folder" + (others == 1 ? "" : "s");
    }
    return text;
}

void tellCutScans(App& app) {
    // Every return from a game builds a new session, which scans the folders again.
    static std::string told;
    const std::string text = cutScanText(app);
    if (text == told) return;
    told = text;
    notice(app, text);
}

std::string libraryCheckSummary(const App& app, const std::vector<LibraryCheckLine>& lines) {
    if (lines.empty()) {
        // "All" counts the games that the scans listed: a folder they read only in part is
        // said.
        const std::string cut = cutScanText(app);
        return "All " + std::to_string(app.librarySnapshot.count()) +
               " games are where Quorvex last saw them." + (cut.empty() ? "" : " " + cut + ".");
    }
    const size_t missing = std::count_if(lines.begin(), lines.end(),
                                         [](const LibraryCheckLine& line) { return line.missing; });
    return std::to_string(missing) + " missing, " + std::to_string(lines.size() - missing) +
           " changed since Quorvex last checked. Restore them, or accept the SD card as it is "
           "now.";
}

std::string libraryCheckValue(const App& app) {
    const tools::LibrarySnapshot& check = app.librarySnapshot;
    if (check.running) {
        return "Checking " + std::to_string(check.done) + "/" + std::to_string(check.total);
    }
    const size_t findings = check.missing().size() + check.changed().size();
    if (findings > 0) {
        return std::to_string(findings) + (findings == 1 ? " needs" : " need") + " a look";
    }
    const int32_t count = check.count();
    if (count > 0) return "All " + std::to_string(count) + " games OK";
    return "Not checked yet";
}

void App::fixFileNames() {
    // The check would read the files the run is moving.
    if (renameRun.busy()) {
        toast(*this, "The file names can be checked once the renames end");
        return;
    }
    if (nameFixer.running) {
        nameFixer.cancel = true;
        toast(*this, "Stopping the file-name check...");
        return;
    }
    // Its DAT files lie in the data folder: "No DAT files yet" would be an answer from a folder
    // that isn't there.
    if (refusedWhileDataFolderAway(*this)) return;
    std::vector<tools::FixSystem> list;
    for (const library::System& system : systems) {
        if (!system.games.empty())
            list.push_back({system.name, system.romFolder, system.extensions});
    }
    nameFixer.start(std::move(list));
    toast(*this, "Checking file names in the background");
}

void App::undoLastRename() {
    settingsRefreshedAt = 0;
    if (renameRun.busy()) {
        undoWaits = true;
        toast(*this, "Undo starts once the renames end");
        return;
    }
    if (refusedWhileDataFolderAway(*this)) return;
    if (!tools::NameFixer::hasUndo()) {
        toast(*this, "Nothing to undo");
        return;
    }
    size_t finished = 0;
    if (refusedWhileRecordsCantFollow(*this, "File names can't be restored now", finished)) return;
    // What was stored just now was a stopped undo, which is finished with it.
    if (!tools::NameFixer::hasUndo()) {
        toast(*this, finished > 0 ? tools::restoredToast(finished) : "Nothing to undo");
        return;
    }
    if (!renameRun.startUndo()) {
        toast(*this, "File names can't be restored now: no worker thread could be started");
        return;
    }
    renameRows.clear();
    renamePreviewScroll = 0;
    renamePreviewOpen = true;
}

void App::openLibraryCheck() {
    if (librarySnapshot.running) {
        toast(*this, "Still checking your games...");
        return;
    }
    if (refusedWhileDataFolderAway(*this)) return;
    libraryCheckOpen = true;
    libraryCheckScroll = 0;
}

void App::backUpNow() {
    settingsRefreshedAt = 0;
    if (backups.running) {
        toast(*this, "A backup is already running");
        return;
    }
    if (refusedWhileDataFolderAway(*this)) return;
    backups.start(false);
    toast(*this, "Backing up saves, states and settings...");
}

void renameAll(App& app) {
    if (app.renameRun.busy()) return;
    // Refused before a file moves; the preview stays for another try.
    if (refusedWhileDataFolderAway(app)) return;
    size_t finished = 0;
    if (refusedWhileRecordsCantFollow(app, "Files can't be renamed now", finished)) return;
    if (!app.renameRun.startRename(app.renameRows)) {
        toast(app, "Files can't be renamed now: no worker thread could be started");
    }
}

void takeRenameResult(App& app) {
    tools::RenameRun& run = app.renameRun;
    if (!run.finished) return;
    // A check that runs writes the snapshot itself: the rows of the renames, which go into the
    // snapshot at the instant rename-undo.tsv learns of them, wait for its stop.
    if (app.librarySnapshot.running) {
        app.librarySnapshot.stopRequested = true;
        return;
    }
    if (!run.takeFinished()) return;
    app.renamePreviewOpen = false;
    app.renameRows.clear();
    app.settingsRefreshedAt = 0;
    if (run.dataFolderAway) {
        // What the run did went with the data folder, in rename-undo.tsv: it is finished from
        // there once the folder is back, before its records are read again.
        lookForDataFolderNow(app);
        toast(app, tools::renameRunToast(run));
        app.undoWaits = false;
        if (app.dataFolderAway) return;
        finishStoppedRenames(app);
    } else {
        tools::storeRenamedRecords(app.library, run.toStore, &app.librarySnapshot);
        toast(app, tools::renameRunToast(run));
    }
    app.rescanAll();
    if (app.undoWaits) {
        app.undoWaits = false;
        app.undoLastRename();
    }
}

void endRenameRun(App& app) {
    tools::RenameRun& run = app.renameRun;
    const char* const what = run.kind == tools::RenameRunKind::Undo ? "the undo" : "Rename all";
    if (run.running)
        platform::logLine("the session ends: %s stops with the game it is moving", what);
    run.stop();
    run.join();
    if (!run.takeFinished()) return;
    if (!run.dataFolderAway) {
        // The check writes the snapshot itself while it runs; the session's end stops it anyway.
        app.librarySnapshot.stopRequested = true;
        app.librarySnapshot.join();
        tools::storeRenamedRecords(app.library, run.toStore, &app.librarySnapshot);
    }
    platform::logLine("%s at the end of the session: %s", what, tools::renameRunToast(run).c_str());
}

std::optional<ProgressLine> nameCheckProgress(const App& app) {
    const tools::NameFixer& fixer = app.nameFixer;
    if (!fixer.running) return std::nullopt;
    const int32_t checked = fixer.checked;
    const int32_t total = fixer.total;
    return ProgressLine{platform::utf8Cut(tools::nameCheckProgress(checked, total, fixer.current()),
                                          kNameCheckLineBytes),
                        static_cast<float>(checked) / static_cast<float>(std::max(total, 1))};
}

std::optional<ProgressLine> renameProgress(const App& app) {
    const tools::RenameRun& run = app.renameRun;
    if (!run.running) return std::nullopt;
    const int32_t games = run.games;
    const int32_t total = run.total;
    return ProgressLine{tools::renameRunProgress(run),
                        total > 0 ? static_cast<float>(games) / static_cast<float>(total) : 0.0f};
}

std::optional<ProgressLine> backupProgress(const App& app) {
    const tools::Backups& backups = app.backups;
    // The start-up backup says nothing while it looks whether it is due.
    if (!backups.running || (backups.automatic && backups.total == 0)) return std::nullopt;
    const int32_t done = backups.done;
    const int32_t total = backups.total;
    return ProgressLine{"Backing up saves and settings...",
                        total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f};
}

std::optional<ProgressLine> libraryCheckProgress(const App& app) {
    const tools::LibrarySnapshot& check = app.librarySnapshot;
    const int32_t done = check.done;
    const int32_t total = check.total;
    if (!check.running || total <= kQuietCheckFiles || done >= total) return std::nullopt;
    return ProgressLine{"Checking your games " + std::to_string(done) + "/" + std::to_string(total),
                        static_cast<float>(done) / static_cast<float>(total)};
}

}  // namespace ui
