#include "ui/settings/retro_achievements_user.h"

#include "platform/data_paths.h"
#include "platform/text_utils.h"

namespace ui {

namespace {

// Process-wide: the file changes only through a sign-in or sign-out, which drop what was read,
// so it is read once for the whole process rather than once a session.
struct RetroAchievementsUserCache {
    std::string user;
    bool read = false;
};
RetroAchievementsUserCache userCache;

}  // namespace

std::string retroAchievementsUser() {
    if (!userCache.read) {
        const auto values = platform::readIni(platform::kRetroAchievementsFile);
        const auto token = values.find("token");
        const auto user = values.find("user");
        // A name left without its token is a signed-out account.
        const bool signedIn = token != values.end() && !token->second.empty();
        userCache.user = signedIn && user != values.end() ? user->second : "";
        userCache.read = true;
    }
    return userCache.user;
}

void dropRetroAchievementsUser() {
    userCache.read = false;
}

}  // namespace ui
