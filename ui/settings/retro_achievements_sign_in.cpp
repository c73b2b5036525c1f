#include "ui/settings/retro_achievements_sign_in.h"

#include <algorithm>
#include <memory>

#include "online/retro_achievements_login.h"
#include "ui/settings/retro_achievements_user.h"

namespace ui {

RetroAchievementsSignIn::~RetroAchievementsSignIn() {
    join();
}

void RetroAchievementsSignIn::start(const std::string& user, std::string& password) {
    if (busy) return;
    join();
    // One copy on the heap, which the login wipes; the caller's is wiped here.
    auto secret = std::make_shared<std::string>(password);
    std::fill(password.begin(), password.end(), '\0');
    password.clear();
    busy = true;
    worker_ = std::thread([this, user, secret] { run(user, *secret); });
}

void RetroAchievementsSignIn::run(const std::string& user, std::string& password) {
    const online::RetroAchievementsLogin login = online::retroAchievementsLogin(user, password);
    std::string text = "RetroAchievements sign-in failed";
    bool saved = false;
    if (!login.reached) {
        text = "Couldn't reach RetroAchievements. Check the internet connection";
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        message_ = text;
        signedIn_ = saved;
    }
    busy = false;
    done = true;
}

std::string RetroAchievementsSignIn::message() {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

bool RetroAchievementsSignIn::signedIn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return signedIn_;
}

void RetroAchievementsSignIn::join() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace ui
