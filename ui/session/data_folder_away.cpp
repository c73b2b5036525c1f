#include "ui/session/data_folder_away.h"

#include "library/systems_file.h"
#include "platform/data_folder_reach.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/library_tools.h"
#include "ui/session/toast.h"
#include "ui/session/ui_session.h"

namespace ui {

namespace {

constexpr uint32_t kDataFolderLookMs = 1000;

// Told once a run while the folder is away: every return from a game builds a new session.
bool awayTold = false;

// The folder is back: what the session couldn't read is read again, and the saves held back
// meanwhile write the files' own values with the user's changes on top.
void takeDataFolderBack(App& app) {
    app.dataFolderAway = false;
    awayTold = false;
    platform::logLine("the data folder is back: the session reads it again");
    if (app.systemsReadError != 0) {
        app.systems = library::loadSystems(nullptr, &app.systemsReadError);
    }
    if (app.lastGameWaits && app.systemsReadError == 0) {
        app.lastGameWaits = false;
        bookLastSession(app);
    } else {
        app.library.recordsReadable();
    }
    rebuildCollections(app);
    rebuildShelf(app);
    startLibrarySnapshot(app);
    if (app.settingsUnreadable() || app.settingsSaveError != 0) app.saveSettings();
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
    return "The data folder can't be reached: " + platform::shownPath("sdmc:") +
           " (a drive unplugged?)";
}

}  // namespace ui
