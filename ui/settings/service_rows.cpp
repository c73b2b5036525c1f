// The settings rows that reach the account, the cloud saves, the reports and the self-update.
#include <cmath>
#include <string>

#include "online/web_service.h"
#include "platform/platform_names.h"
#include "store/updater.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"
#include "ui/settings/confirm_twice.h"

namespace ui {

namespace {

// Milliseconds handed to armConfirm with the first press. Deleting the account gets one second
// more than signing out or unlinking.
constexpr uint32_t kSignOutConfirmMs = 3000;
constexpr uint32_t kDeleteConfirmMs = 4000;
constexpr uint32_t kUnlinkConfirmMs = 3000;

// Linking opens the QR overlay, which shows the link's symbol once the flow has it.
void startCloudLink(App& app, const char* provider) {
    app.cloud.link(provider);
    app.openCloudPanel();
}

}  // namespace

// One row with three outcomes, tested in this order: a running job only gets a toast, a signed-out
// press starts the sign-in, a signed-in one starts a sync. Busy comes first, so a press while the
// phone's answer is awaited doesn't start a second sign-in.
void App::pressAccountRow() {
    if (account.busy) {
        toast(*this,
              account.waiting ? "Waiting for your phone..." : "Account sync is already running");
        return;
    }
    if (!account.signedIn()) {
        account.signIn("PC", platform::kPlatformName, !cloud.linked());
        openAccountPanel();
        return;
    }
    account.syncNow(library);
    toast(*this, "Syncing favourites and play time...");
}

void App::pressSignInsRow() {
    if (!account.signedIn()) return;
    // Tested before busy: an account that has both providers has nothing to add, so it gets that
    // answer even during a sync.
    if (account.hasProvider("google") && account.hasProvider("discord")) {
        toast(*this, "Google and Discord are both on this account");
    } else if (account.busy) {
        toast(*this, "Wait for the account sync to finish");
    } else {
        account.addSignIn("PC", platform::kPlatformName);
        openAccountPanel();
    }
}

// The signed-in and busy tests run on both presses, so a sync that begins after the first one
// still holds back the second.
void App::pressSignOutRow(uint32_t now) {
    if (!account.signedIn()) {
        toast(*this, "Not signed in to a Quorvex account");
    } else if (account.busy) {
        toast(*this, "Wait for the account sync to finish");
    } else if (confirmRunning(*this, ConfirmAction::SignOut, now)) {
        // Disarmed before the action, so the confirmation is used up and a later press has to arm
        // it again.
        disarmConfirm(*this);
        account.signOut();
    } else {
        armConfirm(*this, ConfirmAction::SignOut, now, kSignOutConfirmMs,
                   "Press A again to sign out. Favourites and play time stay on this device");
    }
}

// True when the press was taken, whether it armed the confirmation or started the deletion. False,
// without a toast, while signed out or busy.
bool App::pressDeleteAccount(uint32_t now) {
    if (!account.signedIn() || account.busy) return false;
    if (confirmRunning(*this, ConfirmAction::DeleteAccount, now)) {
        disarmConfirm(*this);
        account.deleteAccount();
    } else {
        armConfirm(*this, ConfirmAction::DeleteAccount, now, kDeleteConfirmMs,
                   "Press Y again to delete your Quorvex account and everything synced to it");
    }
    return true;
}

void App::pressCloudRow() {
    if (cloud.busy) {
        toast(*this, "Cloud sync is already running");
    } else if (!cloud.linked()) {
        // Linking comes before the data folder test, so an account can be linked while the folder
        // is away; only the sync, which works on the saves, is refused then.
        startCloudLink(*this, "dropbox");
    } else if (!refusedWhileDataFolderAway(*this)) {
        cloud.sync(false);
        toast(*this, "Syncing saves with " + cloud.providerLabel() + "...");
    }
}

// The row's meaning depends on the link: without one it links the second provider, with one it
// unlinks whichever is linked, after a confirming press.
void App::pressCloudSecondRow(uint32_t now) {
    if (!cloud.linked()) {
        if (cloud.busy) {
            toast(*this, "Cloud sync is already running");
        } else {
            startCloudLink(*this, "gdrive");
        }
    } else if (cloud.busy) {
        // No toast during an unlink, since the row itself already shows that work.
        if (!cloud.unlinking) toast(*this, "Wait for the cloud sync to finish");
    } else if (confirmRunning(*this, ConfirmAction::UnlinkCloud, now)) {
        disarmConfirm(*this);
        // On the cloud's worker: the row says "Working..." meanwhile, and the job's message,
        // "Cloud saves unlinked", comes back as the toast.
        cloud.unlink();
    } else {
        armConfirm(*this, ConfirmAction::UnlinkCloud, now, kUnlinkConfirmMs,
                   "Press A again to unlink. Your saves stay on this console and in " +
                       cloud.providerLabel());
    }
}

void App::pressAutomaticUpdatesRow() {
    // Flipped before saveSettings, which finds the user's changes by comparing the current values
    // with those last seen.
    autoUpdate = !autoUpdate;
    if (autoUpdate) {
        updater.start(true);
        toast(*this,
              "Automatic updates on. Checking " + online::addressHost(online::siteBase()) + "...");
    } else {
        toast(*this, "Automatic updates off");
    }
    saveSettings();
}

void App::pressCrashReportsRow() {
    crashReports = !crashReports;
    toast(*this, crashReports
                     ? "Thanks! If a game crashes, its log is sent to " +
                           online::addressHost(online::siteBase()) + " (no folders, no IDs)"
                     : std::string("Crash reports off"));
    saveSettings();
}

// Unlike crash reports, this is off when settings.ini has no such key: it is read as on only from
// the word "true".
void App::pressUsageStatsRow() {
    usageStats = !usageStats;
    toast(*this, usageStats ? "Thanks! Once a week: which emulators were started, nothing else"
                            : "Usage stats off");
    saveSettings();
}

// The updater's state goes before the switch, so a running check, download or install shows even
// when automatic updates are off.
std::string App::automaticUpdatesValue() const {
    switch (updater.state.load()) {
        case store::UpdaterState::Downloading:
            return "Downloading " +
                   std::to_string(static_cast<int>(std::trunc(updater.progress.load() * 100))) +
                   "%";
        case store::UpdaterState::Installing:
            return "Installing...";
        case store::UpdaterState::Checking:
            return "Checking...";
        default:
            break;
    }
    if (!autoUpdate) return "Off";
    // The escaped bytes are a middle dot in UTF-8. A refused folder takes the place of the build
    // number.
    if (updater.folderRefused.load()) return "On \xC2\xB7 can't write its folder";
    const int32_t build = store::currentBuild();
    // A build of 0 is left out; build 57 would show as "On", the dot and "build 57".
    return build == 0 ? "On" : "On \xC2\xB7 build " + std::to_string(build);
}

}  // namespace ui
