#include "ui/settings/retro_achievements_user.h"

#include "platform/data_paths.h"
#include "platform/text_utils.h"

namespace ui {

namespace {
std::string cachedUser;
bool cacheRead = false;
}  // namespace

std::string retroAchievementsUser() {
    if (!cacheRead) {
        const auto values = platform::readIni(platform::kRetroAchievementsFile);
        const auto token = values.find("token");
        const auto user = values.find("user");
        // A name left without its token is a signed-out account.
        const bool signedIn = token != values.end() && !token->second.empty();
        cachedUser = signedIn && user != values.end() ? user->second : "";
        cacheRead = true;
    }
    return cachedUser;
}

void dropRetroAchievementsUser() {
    cacheRead = false;
}

}  // namespace ui
