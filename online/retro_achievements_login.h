#pragma once
// The RetroAchievements sign-in request: a user name and password exchanged for the token that
// the runner uses. The service's address is a setting that tests point at a local server.
#include <string>

namespace online {

extern const char* const defaultRetroAchievementsBase;  // "https://retroachievements.org"

// Scheme and host of the service, no trailing slash; its login endpoint is /dorequest.php.
std::string retroAchievementsBase();
// Replaces the base; https:// only (false, and the old base kept, otherwise); an empty text
// restores the default.
bool setRetroAchievementsBase(const std::string& base);

struct RetroAchievementsLogin {
    bool reached = false;  // an answer of any status arrived whole
    // Without one, why, when the network being out of reach isn't the reason: the server
    // couldn't be verified or the connection failed (online::requestFailureWords).
    std::string unanswered;
    bool success = false;  // the answer's Success is true
    std::string token;
    std::string user;   // the service's spelling of the name; may be empty
    std::string error;  // the service's own reason for a refusal; may be empty
};

// Posts the login with the user agent "Quorvex/<version>", 20 s at most, following no
// redirect. The password and the request body are overwritten with zero bytes before this
// returns; neither is logged.
RetroAchievementsLogin retroAchievementsLogin(const std::string& user, std::string& password);

}  // namespace online
