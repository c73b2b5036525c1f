/*
 * Keeps the link to one cloud-save provider: stores it in an ini file, trades its refresh token
 * for short-lived access tokens, revokes it and words its state for the settings. The UI thread
 * and the job share link_ under the mutex; slow work takes a snapshot(), runs without the lock and
 * writes its results back under it. unlink and sync go through startJob, and finish() sets the
 * closing message and clears the flags while the job still counts as busy.
 */
#include "online/cloud.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>

#include "online/cloud_endpoints.h"
#include "online/request_failure_words.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/json_text.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace online {

namespace {

// In the same folder as the real file, so that the rename in save() can replace it in one step.
const std::string cloudIniPart = std::string(platform::kCloudFile) + ".part";
const uint32_t tokenSeconds = 60;
const uint32_t revokeSeconds = 8;
const int64_t expiryMargin = 60;
const char* const formType = "Content-Type: application/x-www-form-urlencoded";
const char* const signInAgain =
    "Sign in to your Quorvex account again (Settings), or link Google Drive there";

// Text without leading digits gives 0.
int32_t decimal(const std::string& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The key of a "key = value" line: the text before the first '=' without trailing blanks (an
// indented key keeps its indent and so matches nothing).
std::string iniKey(const std::string& line, size_t equals) {
    // For "refresh = x" the '=' is at 8 and the blank before it is dropped, which leaves the 7
    // characters of "refresh".
    size_t end = equals;
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(0, end);
}

}  // namespace

// These words are stored in the ini file. load() knows "gdrive" and takes any other value as
// Dropbox, so a changed word would misread existing links.
const char* providerName(CloudProvider provider) {
    return provider == CloudProvider::googleDrive ? "gdrive" : "dropbox";
}

const char* providerLabel(CloudProvider provider) {
    return provider == CloudProvider::googleDrive ? "Google Drive" : "Dropbox";
}

// Reads the file anew at each call, so a sign-in saved since the last call counts. The last token
// line wins, and a file without one gives an empty token.
std::string readAccountToken() {
    std::string token;
    for (const std::string& raw : platform::splitLines(
             platform::readFileBytes(platform::kAccountFile, platform::kAccountFileBytes))) {
        std::string line = raw;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.compare(0, 8, "token = ") == 0) token = line.substr(8);
    }
    return token;
}

// Each larger unit starts at two of its kind, so no "1 h" or "1 days" appears: 7199 s reads 119
// min, 7200 s 2 h, 172800 s 2 days. A last sync that lies ahead of the clock gives a negative age
// and reads "synced just now".
std::string cloudSyncAge(int32_t lastSync, int64_t now) {
    if (lastSync == 0) return "not synced yet";
    const int32_t s = static_cast<int32_t>(now - lastSync);
    if (s < 120) return "synced just now";
    if (s < 7200) return "synced " + std::to_string(s / 60) + " min ago";
    if (s < 172800) return "synced " + std::to_string(s / 3600) + " h ago";
    return "synced " + std::to_string(s / 86400) + " days ago";
}

// The job's body works on this object's members, so it must have ended before they go.
Cloud::~Cloud() {
    stop();
}

void Cloud::load() {
    const std::string content =
        platform::readFileBytes(platform::kCloudFile, platform::kAccountFileBytes);
    if (content.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : platform::splitLines(content)) {
        // Only the first '=' splits, so a value may hold further ones.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = iniKey(line, equals);
        const std::string value = platform::trim(line.substr(equals + 1));
        if (key == "refresh") {
            link_.refreshToken = value;
        } else if (key == "account") {
            link_.account = value;
        } else if (key == "client_id") {
            // The client id and secret live outside link_, behind their own setters.
            // ensureAccessToken compares the id to choose its way of renewal.
            setCloudClientId(value);
        } else if (key == "client_secret") {
            setCloudClientSecret(value);
        } else if (key == "last_sync") {
            link_.lastSync = decimal(value);
        } else if (key == "provider") {
            link_.provider =
                value == "gdrive" ? CloudProvider::googleDrive : CloudProvider::dropbox;
        }
    }
}

void Cloud::save() {
    platform::makeDir(platform::kConfigRoot, 0755);
    platform::makeDir(platform::kConfigFolder, 0755);
    // The file is written from a copy, without the lock. snapshot() takes the mutex, so no caller
    // may hold it here.
    const CloudLink current = snapshot();
    // An empty refresh token means no link, so the file goes; runUnlink relies on this.
    if (current.refreshToken.empty()) {
        platform::removePath(platform::kCloudFile);
        return;
    }
    // The refresh token and the client secret stand in the file in the clear: it is private
    // from its creation on, and the rename keeps the old file whole until the new one is.
    FILE* file = platform::openNewFile(cloudIniPart.c_str(), "w", 0600);
    if (!file) return;
    const int written = std::fprintf(
        file,
        "# Quorvex cloud saves. Keep this file private: it lets Quorvex reach its cloud folder.\n"
        "provider = %s\nrefresh = %s\nclient_id = %s\nclient_secret = %s\naccount = %s\n"
        "last_sync = %" PRId32 "\n",
        providerName(current.provider), current.refreshToken.c_str(), cloudClientId().c_str(),
        cloudClientSecret().c_str(), current.account.c_str(), current.lastSync);
    // The order matters: fflush hands the text to the system and fsync puts it on the disk before
    // the rename, or a power cut could leave the real name on an incomplete file. fclose stands
    // apart so that it also runs after an earlier step failed.
    bool sound = written > 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0) sound = false;
    if (!sound || platform::renamePath(cloudIniPart.c_str(), platform::kCloudFile) != 0) {
        platform::removePath(cloudIniPart.c_str());
    }
}

// Returns true with a usable token in link_, else false with a text for the user in error. It may
// wait for a network request, and it takes the mutex itself.
bool Cloud::ensureAccessToken(std::string& error) {
    const CloudLink current = snapshot();
    if (!current.accessToken.empty() && now() < current.accessExpiry) return true;

    // A Drive link under this client id is renewed through our own site, which needs the account
    // token. Other links ask the provider directly, and of those only Google's request also
    // carries the client secret.
    const bool accountDrive =
        current.provider == CloudProvider::googleDrive && cloudClientId() == accountDriveClientId;
    HttpResult reply;
    if (accountDrive) {
        const std::string accountToken = readAccountToken();
        if (accountToken.empty()) {
            error = signInAgain;
            return false;
        }
        const std::string body = "refresh_token=" + urlEscape(current.refreshToken);
        reply = cloudRequest(siteBase() + "/api/account/drive-token",
                             {formType, "Authorization: Bearer " + accountToken}, &body,
                             tokenSeconds, "", jobStop());
    } else {
        std::string body =
            "grant_type=refresh_token&refresh_token=" + urlEscape(current.refreshToken) +
            "&client_id=" + urlEscape(cloudClientId());
        std::string address = cloudBase(CloudHost::dropboxApi) + "/oauth2/token";
        if (current.provider == CloudProvider::googleDrive) {
            body += "&client_secret=" + urlEscape(cloudClientSecret());
            address = cloudBase(CloudHost::googleOAuth) + "/token";
        }
        reply = cloudRequest(address, {formType}, &body, tokenSeconds, "", jobStop());
    }

    // Success is judged by the token in the reply, not by the status.
    const std::string accessToken = platform::jsonValue(reply.body, "access_token");
    if (accessToken.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Emptied so that a later call can't pass the check at the top with the old token.
            link_.accessToken.clear();
        }
        // On the site's route a 401 concerns the account token, so signing in again helps. A 400,
        // or a 401 straight from the provider, is told as a removed link. Everything else counts
        // as a passing failure, and in no case is the refresh token dropped here.
        if (accountDrive && reply.status == 401) {
            error = signInAgain;
        } else if (reply.status == 400 || (!accountDrive && reply.status == 401)) {
            error = std::string(online::providerLabel(current.provider)) +
                    " access was removed. Link it again in Settings";
        } else {
            const std::string told = requestFailureWords(reply);
            error = told.empty() ? "no network" : told;
        }
        return false;
    }
    // The token counts as expired a minute early, so that a request begun near its end doesn't
    // fail: 3600 s are used for 3540. A lifetime read as 0 lets this call succeed and makes the
    // next one renew.
    const int64_t expiry =
        now() + decimal(platform::jsonValue(reply.body, "expires_in")) - expiryMargin;
    std::lock_guard<std::mutex> lock(mutex_);
    link_.accessToken = accessToken;
    link_.accessExpiry = expiry;
    return true;
}

void Cloud::unlink() {
    if (busy) return;
    // Set before the job starts, since finish() on the worker clears it; set afterwards, it could
    // stay on after a quick job.
    unlinking = true;
    startJob([this] { runUnlink(); });
}

// The provider's answer is not looked at: the local link goes even when the revocation fails or
// there is no network.
void Cloud::runUnlink() {
    const CloudLink current = snapshot();
    if (current.provider == CloudProvider::googleDrive) {
        // Escaped, unlike a raw paste of the token: a '+' or '&' in it would change the form.
        const std::string body = "token=" + urlEscape(current.refreshToken);
        cloudRequest(cloudBase(CloudHost::googleOAuth) + "/revoke", {formType}, &body,
                     revokeSeconds);
    } else {
        // Dropbox revokes the access token that signs the request, so a valid one has to be
        // fetched first if need be.
        std::string error;
        if (ensureAccessToken(error)) {
            // The endpoint takes no arguments, which Dropbox's JSON calls expect as a literal
            // null.
            const std::string body = "null";
            cloudRequest(cloudBase(CloudHost::dropboxApi) + "/2/auth/token/revoke",
                         {"Authorization: Bearer " + snapshot().accessToken,
                          "Content-Type: application/json"},
                         &body, revokeSeconds);
        }
    }
    {
        // The lock ends before save(), whose snapshot() takes it again; with the refresh token
        // empty, save() removes the file.
        std::lock_guard<std::mutex> lock(mutex_);
        link_.refreshToken.clear();
        link_.accessToken.clear();
        link_.account.clear();
        link_.lastSync = 0;
    }
    save();
    // A later link must not start from the sync state of this one.
    platform::removePath(platform::kCloudSyncStateFile);
    finish("Cloud saves unlinked");
}

std::string Cloud::statusLine() {
    return statusLine(now());
}

std::string Cloud::statusLine(int64_t at) {
    // Tested before busy, because a pairing that waits is itself a running job and would read
    // "Syncing...".
    if (waiting) return "Waiting for your phone...";
    if (busy) return "Syncing...";
    const CloudLink current = snapshot();
    if (current.refreshToken.empty()) return "Off";
    std::string line = online::providerLabel(current.provider);
    if (!current.account.empty()) line += " (" + current.account + ")";
    return line + ", " + cloudSyncAge(current.lastSync, at);
}

bool Cloud::linked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !link_.refreshToken.empty();
}

CloudProvider Cloud::provider() {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_.provider;
}

std::string Cloud::providerLabel() {
    return online::providerLabel(provider());
}

std::string Cloud::account() {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_.account;
}

int32_t Cloud::lastSync() {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_.lastSync;
}

std::string Cloud::message() {
    return job_.message();
}

bool Cloud::libraryDownloaded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return libraryDownloaded_;
}

void Cloud::pairingInfo(std::string& url, std::string& code, std::string& hint) {
    std::lock_guard<std::mutex> lock(mutex_);
    url = linkUrl_;
    code = userCode_;
    hint = linkHint_;
}

const std::atomic<bool>* Cloud::jobStop() const {
    // A request outside a job (a token check on the UI thread) must not see the flag, which may
    // still hold an earlier job's cancel.
    return busy ? &cancel : nullptr;
}

// Does nothing unless a pairing waits, so it can't end a sync by mistake.
void Cloud::cancelPairing() {
    if (waiting) job_.stop();
}

// The request to stop comes first, or join would wait for the job's full length.
void Cloud::stop() {
    job_.stop();
    job_.join();
}

void Cloud::sync(bool quiet) {
    if (!linked() || busy) return;
    // Set before the start, so that the job finds the right value from its first step.
    quiet_ = quiet;
    startJob([this] { runSync(); });
}

void Cloud::finish(const std::string& text) {
    // The job clears busy and raises done once the body has returned, after these.
    job_.setMessage(text);
    waiting = false;
    unlinking = false;
}

// Forgets the previous job's download first, so libraryDownloaded() speaks only of the latest job.
void Cloud::startJob(std::function<void()> body) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        libraryDownloaded_ = false;
    }
    if (job_.start(std::move(body))) return;
    // The body never ran, so no finish() will clear these flags.
    waiting = false;
    unlinking = false;
}

// Sleeps in steps of 100 ms, so a cancel is noticed after one step at most. The time is rounded up
// to whole steps: 250 ms take three. Returns false when cancelled, also for a pause of 0.
bool Cloud::pauseUnlessCancelled(uint32_t milliseconds) {
    const uint32_t step = 100;
    for (uint32_t waited = 0; waited < milliseconds && !cancel; waited += step) {
        if (pauseForTest) {
            pauseForTest(step);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        }
    }
    return !cancel;
}

int64_t Cloud::now() {
    if (clockForTest) return clockForTest();
    return static_cast<int64_t>(std::time(nullptr));
}

// Unlike now(), this clock doesn't jump when the system time is set, so it suits measuring spans
// but not dates. The test clock serves both.
int64_t Cloud::monotonicSeconds() {
    if (clockForTest) return clockForTest();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the mutex, so it must not be called with it held. The copy is consistent in itself but may
// be out of date once returned.
CloudLink Cloud::snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_;
}

void Cloud::setLastSync(int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    link_.lastSync = value;
}

}  // namespace online
