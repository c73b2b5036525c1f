/*
 * Starts the online account and feeds its results back into the session. startAccount either syncs
 * or opens a sign-in marked quiet; collectAccountResults then polls the account, handles a
 * finished job and merges pulled data. The two share accountPromptQuiet, which lasts until the
 * first finished job.
 */
#include "ui/session/account_jobs.h"

#include <string>

#include "library/unix_time.h"
#include "platform/platform_names.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

bool beginsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

// What a quiet first-run sign-in doesn't show: the user never asked for it.
bool quietAtFirstRun(const std::string& message) {
    return beginsWith(message, "Couldn't reach") ||
           message.find("switched on") != std::string::npos;
}

}  // namespace

void startAccount(App& app) {
    online::Account& account = app.account;
    account.load();
    app.collectSettingsForSync();
    if (account.signedIn()) {
        account.syncNow(app.library);
        return;
    }
    if (app.settingsUnreadable() || app.accountAskNever || app.accountAskAt > library::unixNow())
        return;
    // The account may hand out a Drive link only while no cloud-saves provider is linked.
    account.signIn("PC", platform::kPlatformName, !app.cloud.linked());
    app.openAccountPanel();
    app.accountPromptOpen = true;
    app.accountPromptQuiet = true;
}

void collectAccountResults(App& app) {
    online::Account& account = app.account;
    account.tick(app.library);

    // The exchange reads and clears the flag in one step, so one finished job is handled once.
    if (account.done.exchange(false)) {
        const std::string message = account.message();
        if (!message.empty() && !(app.accountPromptQuiet && quietAtFirstRun(message))) {
            toast(app, message);
        }
        // Cleared only after the message test above, so later jobs report every failure.
        app.accountPromptQuiet = false;
        // This sync depends on how the message begins: rewording it in the account would stop the
        // sync.
        if (account.signedIn() &&
            (beginsWith(message, "Signed in") || beginsWith(message, "Accounts combined"))) {
            account.syncNow(app.library);
        }
        // A Drive link handed out at sign-in becomes the cloud saves' link.
        const std::string drive = account.takeDriveRefreshToken();
        if (!drive.empty() && !app.cloud.linked() && !app.cloud.busy) {
            app.cloud.useAccountDrive(drive);
        }
    }

    const bool libraryChanged = account.applyPulled(app.library);
    // Kept apart from the library result, so that settings are applied even when the library
    // changed too.
    const bool settingsChanged = app.applySyncedSettings(account.takePulledSettingLines());
    if (settingsChanged) toast(app, "Settings from your Quorvex account applied");
    if (libraryChanged || settingsChanged) {
        // The id is taken before the rebuild, as positions on the shelf may shift.
        const int32_t id = selectedShelfId(app);
        rebuildCollections(app);
        rebuildShelf(app);
        selectShelfEntry(app, id);
    }
}

}  // namespace ui
