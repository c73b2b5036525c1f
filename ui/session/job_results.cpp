#include "ui/session/job_results.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/buttons.h"
#include "platform/file_error_words.h"
#include "platform/log.h"
#include "tools/library_check_message.h"
#include "tools/name_fixer.h"
#include "ui/overlays/settings_actions.h"
#include "ui/overlays/settings_rows.h"
#include "ui/session/account_jobs.h"
#include "ui/session/app.h"
#include "ui/session/box_art.h"
#include "ui/session/cloud_jobs.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/library_read_failure.h"
#include "ui/session/library_tools.h"
#include "ui/session/self_update.h"
#include "ui/session/toast.h"

namespace ui {

bool collectJobResults(App& app, uint64_t pressed) {
    showWaitingNotice(app, SDL_GetTicks());
    collectBoxArtResult(app);
    takeLibraryCheckResult(app);
    collectCloudResult(app);
    collectAccountResults(app);
    takeRetroAchievementsResult(app);
    takeBackupResult(app);
    if (!collectUpdaterResult(app)) return false;
    periodicUpdateAll(app, SDL_GetTicks());
    if ((pressed & platform::kButtonPlus) != 0 && !holdQuitForDataFolder(app, SDL_GetTicks()))
        return false;
    takeStoreResult(app);
    takeNameCheckResult(app);
    takeRenameResult(app);
    takeSaveFailures(app);
    takeLibraryReadFailure(app);
    followDataFolder(app, SDL_GetTicks());
    return true;
}

namespace {

// A full disk first, whichever save it refused; then the cause of the failed save.
std::string saveFailureMessage(const App& app) {
    if (platform::isDiskFullError(app.settingsSaveError) ||
        platform::isDiskFullError(app.library.saveError)) {
        return "The disk is full: your changes aren't saved";
    }
    if (app.settingsSaveError != 0) {
        return "Your changes can't be saved: " +
               platform::fileErrorWords(app.settingsSaveError, "settings.ini");
    }
    return "Your changes can't be saved: " +
           platform::fileErrorWords(app.library.saveError, "library.tsv");
}

}  // namespace

void takeSaveFailures(App& app) {
    if (app.settingsSaveError == 0 && app.library.saveError == 0) {
        app.saveFailureShown.clear();
        return;
    }
    // A save refused as the data folder went away during the session is told as the folder
    // that can't be reached, and the session looks for it to come back.
    if (!app.dataFolderAway) lookForDataFolderNow(app);
    if (app.dataFolderAway) return;
    // Once for a run of failures; a new cause within the run is told too.
    const std::string message = saveFailureMessage(app);
    if (message == app.saveFailureShown) return;
    app.saveFailureShown = message;
    tell(app, message);
}

void tellUnreadableSettings(App& app) {
    // Once a run: every return from a game builds a new session.
    // A data folder that is away says so for every file in it (data_folder_away.h).
    if (!app.settingsUnreadable() || app.settingsHeld.unreadableTold || app.dataFolderAway) return;
    app.settingsHeld.unreadableTold = true;
    tell(app, "Your settings can't be read: " +
                  platform::fileErrorWords(app.settingsReadError, "settings.ini") +
                  ". The defaults are used until they can be");
}

void retryFailedSaves(App& app) {
    if (app.settingsSaveError != 0 || app.settingsUnreadable()) app.saveSettings();
    if (app.library.saveError != 0 || app.library.unsaved.holdsRecords()) app.library.save();
}

void takeLibraryCheckResult(App& app) {
    if (!app.librarySnapshot.ready.exchange(false)) return;
    // A check that ran while the data folder went away found its games missing: the return
    // runs it again.
    if (app.dataFolderAway) return;
    const size_t missing = app.librarySnapshot.missing().size();
    const size_t changed = app.librarySnapshot.changed().size();
    platform::logLine("library check: %d games, %zu missing, %zu changed",
                      app.librarySnapshot.count(), missing, changed);
    notice(app, tools::libraryCheckMessage(missing, changed));
}

void takeBackupResult(App& app) {
    if (!app.backups.finished.exchange(false)) return;
    const std::string message = app.backups.message();
    // The start-up backup speaks only when it failed.
    if (app.backups.automatic && message.rfind("Backup failed", 0) != 0) return;
    // Nobody asked for the start-up backup: its failure waits for the slot like a finding.
    if (app.backups.automatic) {
        notice(app, message);
    } else if (!message.empty()) {
        toast(app, message);
    }
}

void takeNameCheckResult(App& app) {
    tools::NameFixer& fixer = app.nameFixer;
    if (!fixer.finished.exchange(false)) return;
    app.renameRows = fixer.results;
    app.renameSavesNote = tools::savesBlockedText(fixer.savesBlocked);
    if (!app.renameSavesNote.empty())
        platform::logLine("rename preview: %s", app.renameSavesNote.c_str());
    app.renamePreviewScroll = 0;
    const std::string message =
        tools::nameCheckOutcome(fixer.datsFound, app.renameRows.size(), fixer.emptyDats,
                                fixer.unusedDats, fixer.datsSought);
    if (!message.empty()) {
        toast(app, message);
        return;
    }
    app.renamePreviewOpen = true;
    // The preview takes the settings' place; closing them keeps what was changed there.
    if (app.settingsOpen) closeSettings(app);
}

void startFirstUpdateAll(App& app, uint32_t now) {
    if (!app.autoUpdate || app.autoUpdateStarted || dataFolderAwayNow(app)) return;
    app.autoUpdateStarted = true;
    if (app.store.modules.empty()) app.store.load();
    app.store.updateAll();
    app.lastUpdateAllAt = now;
}

void periodicUpdateAll(App& app, uint32_t now) {
    if (!app.autoUpdateStarted || !app.autoUpdate || app.store.busy.load() || app.dataFolderAway)
        return;
    // By subtraction, so a wrap of the tick counter does no harm.
    if (now - app.lastUpdateAllAt <= kUpdateAllEveryMs) return;
    app.store.updateAll();
    app.lastUpdateAllAt = now;
}

void takeStoreResult(App& app) {
    if (!app.store.finished.exchange(false)) return;
    if (app.store.catalogChanged.exchange(false)) {
        app.store.load();
        const int count = static_cast<int>(app.store.modules.size());
        app.storeSelection = std::clamp(app.storeSelection, 0, std::max(count - 1, 0));
    }
    if (app.store.quiet.load()) return;
    toast(app, app.store.message());
    // An install or a removal changes which systems have their emulator.
    app.rescanAll();
}

}  // namespace ui
