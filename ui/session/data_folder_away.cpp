#include "ui/session/data_folder_away.h"

#include "library/systems_file.h"
#include "platform/data_folder_reach.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/library_tools.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"
#include "ui/session/ui_session.h"

namespace ui {

namespace {

constexpr uint32_t kDataFolderLookMs = 1000;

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
    if (!app.library.unsaved.games.empty() || app.library.saveError != 0) app.library.save();
}

}  // namespace

void lookAtDataFolder(App& app) {
    app.dataFolderAway = !platform::dataFolderReachable();
    if (!app.dataFolderAway) {
        awayTold = false;
        return;
    }
    platform::logLine(
        "the data folder %s is not there: nothing is written to it, the session looks for it "
        "each second",
        platform::dataFolder.c_str());
    if (awayTold) return;
    awayTold = true;
    const std::string made = platform::dataFolderMakeText();
    tell(app, !made.empty() ? made + ": nothing can be saved"
                            : "The data folder can't be reached (a drive unplugged?): your changes "
                              "are kept and saved once it is back");
}

void followDataFolder(App& app, uint32_t now) {
    if (!app.dataFolderAway || !stampDue(app.dataFolderCheckedAt, now, kDataFolderLookMs)) return;
    app.dataFolderCheckedAt = tickStamp(now);
    lookForDataFolderNow(app);
}

void lookForDataFolderNow(App& app) {
    if (app.dataFolderAway && platform::dataFolderReachable()) takeDataFolderBack(app);
}

std::string dataFolderAwayText(const App& app) {
    if (!app.dataFolderAway) return "";
    const std::string made = platform::dataFolderMakeText();
    if (!made.empty()) return made;
    if (platform::dataFolderHeldElsewhere()) {
        return "Quorvex is already running on the data folder: " + platform::shownPath("sdmc:") +
               " (this session saves nothing there)";
    }
    return "The data folder can't be reached: " + platform::shownPath("sdmc:") +
           " (a drive unplugged?)";
}

}  // namespace ui
