/*
 * Links a provider to the cloud saves and goes straight on to the first sync. link() and
 * useAccountDrive() run on the caller's thread, set `waiting` and start a worker: linkDropbox
 * polls a relay for the code, linkGoogle polls Google's device flow, and linkAccountDrive tests a
 * token that it was given. Success leads to finishLink, which stores the link and runs the sync in
 * the same job. Failure ends in finish() with a reason, a cancel while polling with an empty text.
 * Link texts and tokens shared with the UI change under mutex_.
 */
#include "online/cloud.h"

#include <cstdlib>

#include "online/byte_text.h"
#include "online/cloud_endpoints.h"
#include "online/random_text.h"
#include "online/request_failure_words.h"
#include "online/sha256.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/json_text.h"
#include "platform/random_bytes.h"

namespace online {

namespace {

const uint32_t relaySeconds = 15;
const uint32_t tokenSeconds = 60;
const int64_t dropboxLimitSeconds = 600;
const int64_t googleLimitSeconds = 900;
const uint32_t relayPauseMilliseconds = 2000;
const int32_t shortestGoogleInterval = 5;
const char* const formType = "Content-Type: application/x-www-form-urlencoded";

// Empty text gives 0, which the callers allow for: an interval is raised to 5 s, and an expires_in
// of 0 puts the expiry 60 s in the past, so the token is due for a refresh at once.
int32_t decimal(const std::string& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Gives an empty text when the request fails; the link then goes on without a name to show.
std::string driveAccountEmail(const std::string& accessToken, const std::atomic<bool>* stop) {
    const HttpResult about =
        cloudRequest(cloudBase(CloudHost::googleApi) + "/drive/v3/about?fields=user(emailAddress)",
                     {"Authorization: Bearer " + accessToken}, nullptr, tokenSeconds, "", stop);
    return about.error.empty() ? platform::jsonValue(about.body, "emailAddress") : std::string();
}

}  // namespace

// Clears the old texts before the worker starts, so that the UI can't show the last link's code.
// The Dropbox address is made here, since it needs no server; Google's is filled in by the worker.
void Cloud::link(const std::string& providerText) {
    if (busy) return;
    waiting = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        linkUrl_.clear();
        userCode_.clear();
        linkHint_.clear();
    }
    if (providerText == "gdrive") {
        startJob([this] { linkGoogle(); });
        return;
    }
    const std::string linkId = randomCode(24);
    // 48 random bytes encode to exactly 64 characters (4 for every 3 bytes), within the 43 to 128
    // that PKCE allows for a verifier.
    unsigned char random[48];
    platform::randomBytes(random, sizeof random);
    const std::string verifier = base64Url(random, sizeof random);
    uint8_t digest[32];
    sha256(verifier.data(), verifier.size(), digest);
    // Only this hash goes into the address. The token request later sends the verifier itself,
    // which Dropbox hashes and compares.
    const std::string challenge = base64Url(digest, sizeof digest);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        linkUrl_ = siteBase() + "/ldb?i=" + linkId + "&c=" + challenge;
        linkHint_ = "Scan with your phone";
    }
    startJob([this, linkId, verifier] { linkDropbox(linkId, verifier); });
}

// Puts the token into link_ untested, because ensureAccessToken works on link_; linkAccountDrive
// takes it out again if the test fails. The old access token is cleared so that it can't pass for
// the new link's, and the client id is set before the job starts, as it marks the link as one to
// refresh through the account service.
void Cloud::useAccountDrive(const std::string& refreshToken) {
    if (busy || refreshToken.empty()) return;
    waiting = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        link_.refreshToken = refreshToken;
        link_.provider = CloudProvider::googleDrive;
        link_.accessToken.clear();
    }
    setCloudClient(accountDriveClientId, "");
    startJob([this] { linkAccountDrive(); });
}

// Polls the relay until it answers 200, then trades the code for tokens. A status other than 200
// or 410 just means another try after 2 s.
void Cloud::linkDropbox(std::string linkId, std::string verifier) {
    const int64_t start = monotonicSeconds();
    HttpResult relay;
    bool answered = false;
    while (!cancel) {
        relay = cloudRequest(siteBase() + "/api/link/" + linkId, {}, nullptr, relaySeconds, "",
                             &cancel);
        if (relay.status == 200) {
            answered = true;
            break;
        }
        if (relay.status == 410) {
            finish("That link expired. Try again");
            return;
        }
        // A server out of reach may come back while the phone is busy; one that can't be
        // verified won't.
        if (relay.end == HttpEnd::untrusted) {
            finish("Couldn't link Dropbox: " + requestFailureWords(relay));
            return;
        }
        // Checked after an answer, so the wait can overrun: an answer at 600 s still passes, and a
        // 2 s pause and a 15 s request may follow, about 617 s in all.
        if (monotonicSeconds() - start > dropboxLimitSeconds) {
            finish("Linking timed out. Try again");
            return;
        }
        pauseUnlessCancelled(relayPauseMilliseconds);
    }
    // A cancel that arrives together with the answer wins; no token has been fetched yet, so the
    // job ends quietly.
    if (cancel || !answered) {
        finish("");
        return;
    }
    const std::string code = platform::jsonValue(relay.body, "code");
    const std::string clientId = platform::jsonValue(relay.body, "client_id");
    // OAuth wants the same redirect address here as in the request that produced the code, so it
    // is taken from the relay's answer.
    const std::string redirect = platform::jsonValue(relay.body, "redirect_uri");
    // The verifier's characters need no escaping; the relay never saw it, so the code it
    // carried is useless without this device.
    const std::string body = "grant_type=authorization_code&code=" + urlEscape(code) +
                             "&code_verifier=" + verifier + "&client_id=" + urlEscape(clientId) +
                             "&redirect_uri=" + urlEscape(redirect);
    const HttpResult token = cloudRequest(cloudBase(CloudHost::dropboxApi) + "/oauth2/token",
                                          {formType}, &body, tokenSeconds, "", &cancel);
    if (!token.error.empty()) {
        finish("Couldn't link Dropbox: " + requestFailureWords(token));
        return;
    }
    const std::string refresh = platform::jsonValue(token.body, "refresh_token");
    // Without a refresh token the link would end with its first access token, so such an answer
    // counts as a failure.
    if (refresh.empty()) {
        finish("Couldn't link Dropbox: no token");
        return;
    }
    const std::string access = platform::jsonValue(token.body, "access_token");
    // A minute is taken off so that a token isn't used in its last moments: with expires_in 14400
    // it counts as expired after 14340 s.
    const int64_t expiry = now() + decimal(platform::jsonValue(token.body, "expires_in")) - 60;
    // Before finishLink(), whose save() writes the client to cloud.ini.
    setCloudClient(clientId, "");

    // This Dropbox call takes no arguments, which its JSON body states as null; having a body also
    // makes the request a POST. A failure here costs only the label.
    const std::string null = "null";
    const HttpResult who =
        cloudRequest(cloudBase(CloudHost::dropboxApi) + "/2/users/get_current_account",
                     {"Authorization: Bearer " + access, "Content-Type: application/json"}, &null,
                     tokenSeconds, "", &cancel);
    std::string label = platform::jsonValue(who.body, "email");
    if (label.empty()) label = platform::jsonValue(who.body, "display_name");
    finishLink({CloudProvider::dropbox, refresh, access, expiry, label});
}

// Fetches the client from the web service, asks Google for a device code and a user code, shows
// the address and the user code, then polls until the user has agreed or refused on another
// device.
void Cloud::linkGoogle() {
    HttpResult config =
        cloudRequest(siteBase() + "/api/cloud-config", {}, nullptr, relaySeconds, "", &cancel);
    const std::string clientId = platform::jsonValue(config.body, "google_client_id");
    const std::string clientSecret = platform::jsonValue(config.body, "google_client_secret");
    if (config.end != HttpEnd::completed) {
        finish("Couldn't start Google sign-in: " + requestFailureWords(config));
        return;
    }
    if (clientId.empty()) {
        finish("Google Drive cloud saves aren't switched on yet");
        return;
    }
    const std::string oauth = cloudBase(CloudHost::googleOAuth);
    const std::string deviceBody =
        "client_id=" + urlEscape(clientId) + "&scope=" + urlEscape(driveAppDataScope);
    const HttpResult device =
        cloudRequest(oauth + "/device/code", {formType}, &deviceBody, tokenSeconds, "", &cancel);
    const std::string deviceCode = platform::jsonValue(device.body, "device_code");
    if (deviceCode.empty()) {
        const std::string told = requestFailureWords(device);
        finish("Couldn't start Google sign-in: " + (told.empty() ? "no code" : told));
        return;
    }
    std::string address = platform::jsonValue(device.body, "verification_url");
    if (address.empty()) address = cloudBase(CloudHost::googleWeb) + "/device";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        linkUrl_ = address;
        userCode_ = platform::jsonValue(device.body, "user_code");
        const size_t slashes = address.find("//");
        linkHint_ = slashes == std::string::npos ? address : address.substr(slashes + 2);
    }

    const int64_t start = monotonicSeconds();
    int32_t interval = decimal(platform::jsonValue(device.body, "interval"));
    if (interval < shortestGoogleInterval) interval = shortestGoogleInterval;
    const std::string pollBody =
        "client_id=" + urlEscape(clientId) + "&client_secret=" + urlEscape(clientSecret) +
        "&device_code=" + urlEscape(deviceCode) +
        "&grant_type=" + urlEscape("urn:ietf:params:oauth:grant-type:device_code");
    HttpResult token;
    while (true) {
        // The pause comes first, as the user can't have entered the code yet; each `continue`
        // below thereby waits a full interval too.
        if (cancel || !pauseUnlessCancelled(static_cast<uint32_t>(interval) * 1000)) {
            finish("");
            return;
        }
        token = cloudRequest(oauth + "/token", {formType}, &pollBody, tokenSeconds, "", &cancel);
        if (token.end == HttpEnd::untrusted) {
            finish("Couldn't link Google Drive: " + requestFailureWords(token));
            return;
        }
        // Google answers the waiting states with error statuses; the error value decides.
        const std::string error = platform::jsonValue(token.body, "error");
        if (error == "authorization_pending") continue;
        if (error == "slow_down") {
            // Kept for the rest of the flow, as the device flow's standard asks: after two such
            // answers an interval of 5 s has become 15 s.
            interval += 5;
            continue;
        }
        if (error == "access_denied") {
            finish("Google sign-in was cancelled");
            return;
        }
        if (error == "expired_token") {
            finish("That code expired. Try again");
            return;
        }
        if (!error.empty()) {
            finish("Couldn't link Google Drive: " + error);
            return;
        }
        // Reached only by answers without an error value, such as from a server out of reach;
        // while Google reports a pending sign-in, its expired_token ends the wait.
        if (monotonicSeconds() - start > googleLimitSeconds) {
            finish("Couldn't link Google Drive: timed out");
            return;
        }
        if (!platform::jsonValue(token.body, "refresh_token").empty()) break;
    }
    const std::string access = platform::jsonValue(token.body, "access_token");
    const int64_t expiry = now() + decimal(platform::jsonValue(token.body, "expires_in")) - 60;
    setCloudClient(clientId, clientSecret);
    const std::string label = driveAccountEmail(access, &cancel);
    finishLink({CloudProvider::googleDrive, platform::jsonValue(token.body, "refresh_token"),
                access, expiry, label});
}

void Cloud::linkAccountDrive() {
    std::string error;
    if (!ensureAccessToken(error)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Otherwise the refused token would still count as a link, since linked() asks only
            // for a refresh token.
            link_.refreshToken.clear();
        }
        waiting = false;
        finish("Couldn't link Google Drive: " + error);
        return;
    }
    CloudLink made = snapshot();
    made.account = driveAccountEmail(made.accessToken, &cancel);
    finishLink(made);
}

void Cloud::finishLink(CloudLink made) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The Dropbox and Google flows build `made` without a sync time, so the stored one is
        // carried over until the first sync sets its own.
        made.lastSync = link_.lastSync;
        link_ = made;
    }
    save();
    // The stored revisions belong to the link before. Without them the first sync compares files
    // found on both sides by size and hash.
    platform::removePath(platform::kCloudSyncStateFile);
    // From here on the job counts as a sync, so cancelPairing() leaves it alone.
    waiting = false;
    runSync();
}

}  // namespace online
