// The RetroAchievements row: the sign-in through the text dialog and the login request on its
// worker, and the sign-out with its second press.
#include <string>

#include "online/retro_achievements_login.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_prompt.h"
#include "ui/overlays/settings_actions.h"
#include "ui/session/app.h"
#include "ui/session/toast.h"
#include "ui/settings/confirm_twice.h"
#include "ui/settings/retro_achievements_user.h"

namespace ui {

namespace {

constexpr uint32_t kSignOutConfirmMs = 3000;

}  // namespace

void signInToRetroAchievements(App& app) {
    std::string user;
    if (!platform::promptText(
            "RetroAchievements user name", user,
            "Your " + online::addressHost(online::retroAchievementsBase()) + " user name", false)) {
        toast(app,
              "Sign in to RetroAchievements on the Switch (the keyboard isn't available here)");
        return;
    }
    std::string password;
    if (!platform::promptText("RetroAchievements password", password, "Only used now, never saved",
                              true)) {
        return;
    }
    // Only starts the request: the outcome is reported later by takeRetroAchievementsResult, once
    // `done` is set.
    app.retroAchievementsSignIn.start(user, password);
}

void takeRetroAchievementsResult(App& app) {
    RetroAchievementsSignIn& signIn = app.retroAchievementsSignIn;
    // Reads and clears the flag in one atomic step, so a finished sign-in gives one toast however
    // often this is called.
    if (!signIn.done.exchange(false)) return;
    // Needed after a sign-in as well as a sign-out, since the user name changes in both; a failed
    // sign-in leaves it alone.
    if (signIn.signedIn()) dropRetroAchievementsUser();
    toast(app, signIn.message());
}

void pressRetroAchievementsRow(App& app, const SettingsPress& press) {
    // The row says "Working..." until the running sign-in's toast.
    if (app.retroAchievementsSignIn.busy) return;
    if (retroAchievementsUser().empty()) {
        signInToRetroAchievements(app);
        return;
    }
    // With a first press at 10000 ms, one at 12000 signs out, while one at 14000 is past the 3000
    // ms and only arms again.
    if (!confirmRunning(app, ConfirmAction::RetroAchievementsSignOut, press.now)) {
        armConfirm(app, ConfirmAction::RetroAchievementsSignOut, press.now, kSignOutConfirmMs,
                   "Press A again to sign out of RetroAchievements");
        return;
    }
    disarmConfirm(app);
    // The sign-out is local: the stored file goes first, then the user name held from it.
    platform::removePath(platform::kRetroAchievementsFile);
    dropRetroAchievementsUser();
    toast(app, "Signed out of RetroAchievements");
}

}  // namespace ui
