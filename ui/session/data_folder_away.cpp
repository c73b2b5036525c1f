#include "ui/session/data_folder_away.h"

#include <cctype>
#include <vector>

#include "library/launch_records.h"
#include "library/systems_file.h"
#include "library/unsaved_plays.h"
#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/folder_trees.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/window.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/library_tools.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/stopped_renames.h"
#include "ui/session/toast.h"
#include "ui/session/ui_session.h"
#include "ui/settings/confirm_twice.h"
#include "ui/settings/settings_theme.h"

namespace ui {

namespace {

constexpr uint32_t kDataFolderLookMs = 1000;
// How long a second quit quits without saving what waits for the data folder.
constexpr uint32_t kQuitConfirmMs = 10000;

// Told once a run while the folder is away, and while another launcher keeps this one out of
// it: every return from a game builds a new session.
bool awayTold = false;
bool keptOutTold = false;
// Why the last claim of the folder, once it was back, didn't take it.
platform::InstanceLock lastRefusal = platform::InstanceLock::taken;

void logPutBack() {
    platform::logLine(
        "the data folder was taken away and put back since the last look: the session takes it "
        "again");
}

// The folder's locks taken again; true when they were.
bool claimAgain() {
    const platform::InstanceLock claim = platform::reclaimDataFolder();
    if (claim == platform::InstanceLock::taken) {
        keptOutTold = false;
        return true;
    }
    lastRefusal = claim;
    return false;
}

// The folder is back, or put back since the last look, or the launcher that held it may have
// gone. Its locks are taken again first: those taken before may lie on the files of a drive
// that went away, and another launcher may hold it now, which this one then leaves alone and
// tries again at the next look. Then every file is read again, as another device may have
// written them meanwhile, with only this session's changes on top: the systems and their ROM
// folders, the last game's booking, the play records, the themes and the settings; the library
// check runs again.
void takeDataFolderBack(App& app) {
    if (!claimAgain()) {
        if (keptOutTold) return;
        keptOutTold = true;
        const bool heldElsewhere = lastRefusal == platform::InstanceLock::heldElsewhere;
        const std::string why =
            heldElsewhere
                ? "Quorvex is already running on it"
                : "its locks can't be taken, so nothing tells whether another Quorvex uses it";
        const char* until = heldElsewhere ? "that one has quit" : "they can be taken";
        platform::logLine(
            "the data folder is back, but %s: this session writes nothing there until %s",
            why.c_str(), until);
        tell(app, "The data folder is back, but " + why +
                      ": your changes are kept and saved once " + until);
        return;
    }
    app.dataFolderAway = false;
    awayTold = false;
    platform::logLine("the data folder is back: the session reads it again");
    // A check that ran while the folder was away would find every game missing.
    app.librarySnapshot.stopRequested = true;
    app.librarySnapshot.join();
    // A batch the folder's going cut is finished from its record first, as a start does.
    finishStoppedRenames(app);
    const int32_t shown = selectedShelfId(app);
    app.systems = library::loadSystems(nullptr, &app.systemsReadError);
    if (app.lastGameWaits && app.systemsReadError == 0) {
        app.lastGameWaits = false;
        bookLastSession(app);
    } else {
        app.library.readFileAgain();
    }
    // The themes before the settings, which name one; its fonts, background and sounds open once
    // the settings have chosen the font and the text colour too.
    loadThemesAgain(app);
    app.readSettingsAgain();
    applyChosenTheme(app);
    rebuildCollections(app);
    rebuildShelf(app);
    selectShelfEntry(app, shown);
    app.clearPictureCache();
    startLibrarySnapshot(app);
    if (app.library.unsaved.holdsRecords() || app.library.saveError != 0) app.library.save();
}

// The folder has just been found away (or another install at its place): said once a run, and
// a library check that runs now would find every game of the folder missing.
void goneAway(App& app) {
    platform::logLine(
        "the data folder %s is not there%s: nothing is written to it, the session looks for it "
        "each second",
        platform::dataFolder.c_str(),
        app.dataFolderAwayCause == DataFolderAway::anotherInstall
            ? " (another install stands at its path)"
            : "");
    if (app.librarySnapshot.running) app.librarySnapshot.stopRequested = true;
    app.libraryCheckOpen = false;
    if (awayTold) return;
    awayTold = true;
    const std::string made = platform::dataFolderMakeText();
    if (!made.empty()) {
        tell(app, made + ": nothing can be saved");
    } else if (app.dataFolderAwayCause == DataFolderAway::anotherInstall) {
        tell(app, dataFolderAwayText(app) +
                      ": your changes are kept and saved once this one's data folder is back");
    } else {
        tell(app,
             "The data folder can't be reached (a drive unplugged?): your changes are kept and "
             "saved once it is back");
    }
}

// An own file that this run read and that is gone from the data folder now (deleted by another
// device meanwhile): one that can't be read, which nothing is written in the place of.
bool goneSinceRead(const char* file) {
    return !platform::entryExists(file) && platform::goneSinceFound(file);
}

// What keeps this session's changes from the data folder now, in the quit's words, and what
// the user can do about it: the folder away, another launcher that holds it, or the own files
// that hold them gone since they were read. No words when nothing does.
struct ChangesWait {
    std::string why;
    std::string remedy;
};

ChangesWait whyChangesWait(App& app) {
    if (dataFolderAwayNow(app)) {
        if (app.dataFolderAwayCause != DataFolderAway::keptOut)
            return {"the data folder can't be reached", "Plug it back in and wait"};
        if (lastRefusal == platform::InstanceLock::heldElsewhere)
            return {"Quorvex is already running on the data folder", "Quit that one and wait"};
        return {"the data folder's locks can't be taken", "Wait"};
    }
    std::vector<std::string> gone;
    if (app.library.unreadable() && goneSinceRead(platform::kLibraryFile))
        gone.push_back("library.tsv");
    if (app.settingsUnreadable() && goneSinceRead(platform::kSettingsFile))
        gone.push_back("settings.ini");
    if (gone.empty()) return {};
    if (gone.size() == 1)
        return {gone[0] + " is gone from the data folder since it was read", "Put it back"};
    return {gone[0] + " and " + gone[1] + " are gone from the data folder since they were read",
            "Put them back"};
}

}  // namespace

void followDataFolder(App& app, uint32_t now) {
    if (!stampDue(app.dataFolderCheckedAt, now, kDataFolderLookMs)) return;
    app.dataFolderCheckedAt = tickStamp(now);
    lookForDataFolderNow(app);
}

void claimDataFolderBeforeReading() {
    const platform::DataFolderPresence presence = platform::dataFolderPresence();
    const bool keptOut = platform::dataFolderHeldElsewhere();
    if (presence != platform::DataFolderPresence::returned &&
        !(presence == platform::DataFolderPresence::here && keptOut)) {
        return;
    }
    if (!keptOut) logPutBack();
    // Kept out still: the session's look says so once it is up.
    if (claimAgain()) platform::logLine("the data folder is claimed again before it is read");
}

void lookForDataFolderNow(App& app) {
    const platform::DataFolderPresence presence = platform::dataFolderPresence();
    if (presence == platform::DataFolderPresence::here ||
        presence == platform::DataFolderPresence::returned) {
        if (platform::dataFolderHeldElsewhere()) {
            // Kept out by another launcher: each look tries again.
            app.dataFolderAway = true;
        } else if (presence == platform::DataFolderPresence::returned && !app.dataFolderAway) {
            // Pulled and plugged back between two looks: its files are new, and the locks of
            // this run lie on the ones that went.
            logPutBack();
            app.dataFolderAway = true;
        }
        if (app.dataFolderAway) {
            takeDataFolderBack(app);
            if (app.dataFolderAway) app.dataFolderAwayCause = DataFolderAway::keptOut;
        }
        awayTold = false;
        return;
    }
    const DataFolderAway cause = presence == platform::DataFolderPresence::anotherInstall
                                     ? DataFolderAway::anotherInstall
                                     : DataFolderAway::unreachable;
    if (app.dataFolderAway && app.dataFolderAwayCause == cause) return;
    app.dataFolderAway = true;
    app.dataFolderAwayCause = cause;
    goneAway(app);
}

bool dataFolderAwayNow(App& app) {
    lookForDataFolderNow(app);
    return app.dataFolderAway;
}

bool refusedWhileDataFolderAway(App& app) {
    if (!dataFolderAwayNow(app)) return false;
    toast(app, dataFolderAwayText(app));
    return true;
}

bool onDataFolderAway(App& app, const std::string& path) {
    return platform::belowDataFolderPath(path) && dataFolderAwayNow(app);
}

std::string dataFolderAwayText(const App& app) {
    if (!app.dataFolderAway) return "";
    const std::string made = platform::dataFolderMakeText();
    if (!made.empty()) return made;
    if (app.dataFolderAwayCause == DataFolderAway::keptOut &&
        lastRefusal == platform::InstanceLock::heldElsewhere) {
        return "Quorvex is already running on the data folder: " + platform::shownPath("sdmc:") +
               " (this session saves there once that one has quit)";
    }
    if (app.dataFolderAwayCause == DataFolderAway::keptOut) {
        return "The data folder's locks can't be taken: " + platform::shownPath("sdmc:") +
               " (this session saves nothing there until they can be)";
    }
    if (app.dataFolderAwayCause == DataFolderAway::anotherInstall) {
        return "Another Quorvex install stands at " + platform::shownPath("sdmc:") +
               ": it isn't taken for this one's data folder";
    }
    return "The data folder can't be reached: " + platform::shownPath("sdmc:") +
           " (a drive unplugged?)";
}

std::string unsavedWhileAwayText(const App& app) {
    std::vector<std::string> parts;
    if (!app.settingsChanged.empty() || !app.settingsHeld.values.empty() ||
        app.settingsSaveError != 0)
        parts.push_back("your settings");
    size_t played = 0;
    for (const auto& [key, play] : app.library.unsaved.games) {
        if (play.plays > 0 || play.seconds > 0) ++played;
    }
    const size_t chosen = app.library.unsaved.choices.size();
    // The end of the last game, or its launch, waits: most often the game of those plays.
    const bool lastGame =
        (app.lastGameWaits && library::launchEndWaits()) || !app.library.unsaved.launchKey.empty();
    if (played == 0 && lastGame) played = 1;
    if (played > 0)
        parts.push_back("the plays of " + std::to_string(played) +
                        (played == 1 ? " game" : " games"));
    if (chosen > 0)
        parts.push_back("the choices for " + std::to_string(chosen) +
                        (chosen == 1 ? " game" : " games"));
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        text += i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

bool holdQuitForDataFolder(App& app, uint32_t now) {
    // A data folder that couldn't be made is none to wait for.
    if (platform::dataFolderMakeError() != 0) return false;
    const ChangesWait waits = whyChangesWait(app);
    if (waits.why.empty()) return false;
    const std::string waiting = unsavedWhileAwayText(app);
    if (waiting.empty()) return false;
    if (confirmRunning(app, ConfirmAction::QuitUnsaved, now)) {
        disarmConfirm(app);
        platform::logLine("quit without saving %s: %s", waiting.c_str(), waits.why.c_str());
        return false;
    }
    // The quit is taken back: the session goes on, and looks for the folder each second.
    platform::quitRequested = false;
    std::string words = waiting;
    words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    armConfirm(app, ConfirmAction::QuitUnsaved, now, kQuitConfirmMs,
               words + " aren't saved: " + waits.why + ". " + waits.remedy +
                   ", or quit again to quit without saving");
    return true;
}

}  // namespace ui
