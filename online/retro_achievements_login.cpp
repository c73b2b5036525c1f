/*
 * Signs a user in with one form POST and copies the JSON answer's fields into a result struct. The
 * address comes from a process-wide base that the setter can replace, read afresh for each login.
 * Both the password and the texts built from it are blanked as soon as they have served, so a
 * caller needing the password again must keep its own copy.
 */
#include "online/retro_achievements_login.h"

#include <algorithm>

#include "online/https_base.h"
#include "online/request_failure_words.h"
#include "online/web_request.h"
#include "platform/json_text.h"
#include "platform/program_version.h"
#include "platform/text_utils.h"

namespace online {

const char* const defaultRetroAchievementsBase = "https://retroachievements.org";

namespace {

HttpsBase base(defaultRetroAchievementsBase);

constexpr long kLoginSeconds = 20;

// Zero bytes over a secret's text before its memory is given back.
void wipe(std::string& secret) {
    // The length stays as it was; only the characters become zero.
    std::fill(secret.begin(), secret.end(), '\0');
}

}  // namespace

std::string retroAchievementsBase() {
    return base.get();
}

bool setRetroAchievementsBase(const std::string& newBase) {
    return base.set(newBase);
}

RetroAchievementsLogin retroAchievementsLogin(const std::string& user, std::string& password) {
    std::string escapedUser = urlEscape(user);
    std::string escapedPassword = urlEscape(password);
    std::string body = "r=login2&u=" + escapedUser + "&p=" + escapedPassword;
    wipe(escapedPassword);
    wipe(password);

    HttpRequest request;
    request.url = retroAchievementsBase() + "/dorequest.php";
    // The request holds a pointer, so the body must stay alive and unwiped until httpRequest
    // returns.
    request.body = &body;
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.userAgent = std::string("Quorvex/") + platform::versionText();
    request.connectSeconds = kLoginSeconds;
    request.totalSeconds = kLoginSeconds;
    request.followRedirects = false;
    request.answerLimit = jsonReplyLimit;
    HttpResult reply = httpRequest(request);
    wipe(body);

    RetroAchievementsLogin login;
    login.reached = reply.end == HttpEnd::completed;
    if (!login.reached) {
        // An unreachable server leaves this empty, which lets the caller tell that case apart.
        if (reply.end != HttpEnd::unreachable) login.unanswered = requestFailureWords(reply);
        return login;
    }
    // An answer with an error status gets this far too, so success rests on the Success field
    // alone.
    login.success = platform::trim(platform::jsonValue(reply.body, "Success")) == "true";
    login.token = platform::jsonValue(reply.body, "Token");
    login.user = platform::jsonValue(reply.body, "User");
    login.error = platform::jsonValue(reply.body, "Error");
    // The raw answer holds the token as well; the copy in login.token is kept.
    wipe(reply.body);
    return login;
}

}  // namespace online
