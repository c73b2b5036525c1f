#include "ui/session/cloud_jobs.h"

#include <cstdint>

#include "library/collections.h"
#include "library/resume_states.h"
#include "platform/log.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"

namespace ui {

void startCloud(App& app) {
    app.cloud.load();
    if (app.cloud.linked() && !dataFolderAwayNow(app)) app.cloud.sync(true);
}

std::string continuePickUpNote(App& app) {
    for (const library::Game& game : app.collections[library::kContinueCollection].games) {
        const std::string origin =
            library::originOf(library::resumeStatePath(app.systems, app.library, game));
        if (!origin.empty()) {
            return "Pick up " + game.title + " where you left off on your " + origin +
                   ": it's in Continue";
        }
    }
    return "";
}

void collectCloudResult(App& app) {
    online::Cloud& cloud = app.cloud;
    if (!cloud.done.exchange(false)) return;
    const std::string message = cloud.message();
    // The job's outcome for the log; its messages name files and providers, never a token.
    platform::logLine("cloud: %s", message.empty() ? "nothing to report" : message.c_str());
    const int32_t id = selectedShelfId(app);
    if (cloud.libraryDownloaded()) {
        // The records in memory are older than the file now: a save would write them back.
        app.library.load();
        platform::logLine("cloud: play records read again after the sync");
    }
    rebuildCollections(app);
    rebuildShelf(app);
    selectShelfEntry(app, id);
    const std::string note = continuePickUpNote(app);
    // The note takes the place of a summary of transfers, never of one that tells a failure
    // ("Cloud sync: 1 couldn't be downloaded: ...").
    const bool transfersOnly = message.rfind("Cloud saves: ", 0) == 0;
    if (!note.empty() && transfersOnly && message.find("downloaded") != std::string::npos) {
        toast(app, note);
    } else if (!message.empty()) {
        toast(app, message);
    }
}

}  // namespace ui
