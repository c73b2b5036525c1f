#include "ui/settings/retro_achievements_user.h"

#include <algorithm>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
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
        const auto values = platform::readIni(platform::kRetroAchievementsFile,
                                              platform::kRetroAchievementsFileBytes);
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

bool saveRetroAchievementsSignIn(const std::string& user, const std::string& token) {
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::any_of(user.begin(), user.end(), control) ||
        std::any_of(token.begin(), token.end(), control)) {
        return false;
    }
    platform::makeDir(platform::kConfigRoot, 0777);
    platform::makeDir(platform::kConfigFolder, 0777);
    // The runner reads the token from this file, so it stands there in the clear: the file is
    // private to its owner.
    return platform::replacePrivateFileContents(
        platform::mapPath(platform::kRetroAchievementsFile),
        "# RetroAchievements sign-in for Quorvex Pellion. Keep it private; sign out in "
        "Quorvex's Settings.\nuser = " +
            user + "\ntoken = " + token + "\n");
}

}  // namespace ui
