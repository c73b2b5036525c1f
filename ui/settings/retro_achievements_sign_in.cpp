#include "ui/settings/retro_achievements_sign_in.h"

#include <algorithm>
#include <memory>

#include "online/retro_achievements_login.h"
#include "ui/settings/retro_achievements_user.h"

namespace ui {

void RetroAchievementsSignIn::start(const std::string& user, std::string& password) {
    if (busy) return;
    // One copy on the heap, which the login wipes; the caller's is wiped here.
    auto secret = std::make_shared<std::string>(password);
    std::fill(password.begin(), password.end(), '\0');
    password.clear();
    // A job that can't start never reaches the login, so its copy is wiped here too.
    if (!job_.start([this, user, secret] { run(user, *secret); })) {
        std::fill(secret->begin(), secret->end(), '\0');
    }
}

void RetroAchievementsSignIn::run(const std::string& user, std::string& password) {
    const online::RetroAchievementsLogin login = online::retroAchievementsLogin(user, password);
    std::string text = "RetroAchievements sign-in failed";
    bool saved = false;
    if (!login.reached) {
        text = login.unanswered.empty()
                   ? "Couldn't reach RetroAchievements. Check the internet connection"
                   : "Couldn't reach RetroAchievements: " + login.unanswered;
    } else if (login.success && !login.token.empty()) {
        const std::string name = login.user.empty() ? user : login.user;
        // A sign-in that the runner can't find in the file has not happened.
        saved = saveRetroAchievementsSignIn(name, login.token);
        if (saved) {
            text = "Signed in to RetroAchievements as " + name +
                   ". Achievements work in Quorvex Pellion games";
        }
    } else if (!login.error.empty()) {
        text = "RetroAchievements: " + login.error;
    }
    // Both before the job raises done.
    job_.setMessage(text);
    signedIn_ = saved;
}

std::string RetroAchievementsSignIn::message() {
    return job_.message();
}

bool RetroAchievementsSignIn::signedIn() {
    return signedIn_;
}

void RetroAchievementsSignIn::join() {
    job_.join();
}

}  // namespace ui
