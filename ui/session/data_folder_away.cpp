#include "ui/session/data_folder_away.h"

#include <cctype>
#include <vector>

#include "library/launch_records.h"
#include "library/systems_file.h"
#include "library/unsaved_plays.h"
#include "platform/data_folder_reach.h"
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

namespace ui {

namespace {

constexpr uint32_t kDataFolderLookMs = 1000;
// How long a second quit quits without saving what waits for the data folder.
constexpr uint32_t kQuitConfirmMs = 10000;

// Told once a run while the folder is away: every return from a game builds a new session.
bool awayTold = false;

// The folder is back. Its locks are taken again first: those of the start may lie on the files
// of a drive that went away, and another launcher may have taken it meanwhile, which this one
// then leaves alone. Then every file is read again, as another device may have written them
// meanwhile, with only this session's changes on top: the systems and their ROM folders, the
// last game's booking, the play records, the settings; the library check runs again.
void takeDataFolderBack(App& app) {
    std::string why;
    if (!platform::reclaimDataFolder(why)) {
        platform::logLine("the data folder is back, but %s: this session writes nothing there",
                          why.c_str());
        tell(app, "The data folder is back, but " + why + ": this session saves nothing there");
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
    app.readSettingsAgain();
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
        app.anotherInstallAtDataFolder ? " (another install stands at its path)" : "");
    if (app.librarySnapshot.running) app.librarySnapshot.stopRequested = true;
    app.libraryCheckOpen = false;
    if (awayTold) return;
    awayTold = true;
    const std::string made = platform::dataFolderMakeText();
    if (!made.empty()) {
        tell(app, made + ": nothing can be saved");
    } else if (app.anotherInstallAtDataFolder) {
        tell(app, dataFolderAwayText(app) +
                      ": your changes are kept and saved once this one's data folder is back");
    } else {
        tell(app,
             "The data folder can't be reached (a drive unplugged?): your changes are kept and "
             "saved once it is back");
    }
}

}  // namespace

void followDataFolder(App& app, uint32_t now) {
    if (!stampDue(app.dataFolderCheckedAt, now, kDataFolderLookMs)) return;
    app.dataFolderCheckedAt = tickStamp(now);
    lookForDataFolderNow(app);
}

void lookForDataFolderNow(App& app) {
    const platform::DataFolderPresence presence = platform::dataFolderPresence();
    if (presence == platform::DataFolderPresence::here) {
        // One that another launcher took meanwhile stays away for the rest of the run.
        if (platform::dataFolderHeldElsewhere()) return;
        app.anotherInstallAtDataFolder = false;
        if (app.dataFolderAway) takeDataFolderBack(app);
        awayTold = false;
        return;
    }
    const bool another = presence == platform::DataFolderPresence::anotherInstall;
    if (app.dataFolderAway && app.anotherInstallAtDataFolder == another) return;
    app.dataFolderAway = true;
    app.anotherInstallAtDataFolder = another;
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
    if (platform::dataFolderHeldElsewhere()) {
        return "Quorvex is already running on the data folder: " + platform::shownPath("sdmc:") +
               " (this session saves nothing there)";
    }
    if (app.anotherInstallAtDataFolder) {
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
    if (platform::dataFolderMakeError() != 0 || !dataFolderAwayNow(app)) return false;
    const std::string waiting = unsavedWhileAwayText(app);
    if (waiting.empty()) return false;
    // A folder that another launcher took is no drive to wait for: that was said when it came
    // back, and nothing of this session's can go there.
    if (platform::dataFolderHeldElsewhere()) {
        platform::logLine("quit without saving %s: another launcher holds the data folder",
                          waiting.c_str());
        return false;
    }
    if (confirmRunning(app, ConfirmAction::QuitUnsaved, now)) {
        disarmConfirm(app);
        platform::logLine("quit without saving %s: the data folder can't be reached",
                          waiting.c_str());
        return false;
    }
    // The quit is taken back: the session goes on, and looks for the folder each second.
    platform::quitRequested = false;
    std::string words = waiting;
    words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    armConfirm(app, ConfirmAction::QuitUnsaved, now, kQuitConfirmMs,
               words +
                   " aren't saved: the data folder can't be reached. Plug it back in and wait, or "
                   "quit again to quit without saving");
    return true;
}

}  // namespace ui
