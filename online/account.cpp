/*
 * Keeps this device's account: pairing with a phone to sign in, signing out, deletion, and the
 * account file that holds the token between runs. The public methods start background work through
 * job_, where pairWorker or actionWorker makes the web requests, stores the outcome under mutex_
 * and ends with finish. `busy` turns away a new start, `waiting` marks a pairing and `cancel`
 * breaks it off. A new or emptied token goes through setCredentials, which also updates the file.
 * requestSync only sets a due time; tick has to be called regularly to start the sync.
 */
#include "online/account.h"

#include <unistd.h>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>

#include "online/account_sync.h"
#include "online/random_text.h"
#include "online/request_failure_words.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/random_bytes.h"
#include "platform/text_utils.h"
#include "platform/ticks.h"
#include "platform/whole_file.h"

namespace online {

// Must keep exactly 32 characters, because makeShortCode picks them with five bits. I, O, 0 and 1
// are absent, so they can't be mixed up when the code is read off a screen.
const char* const shortCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

namespace {

const uint32_t pairingTimeoutSeconds = 20;
const uint32_t actionTimeoutSeconds = 30;
const int64_t pairingLimitSeconds = 599;
// Thirty pauses of 100 ms put about 3 s between polls, while a cancel is still noticed within
// about a tenth of a second.
const int pausesPerPoll = 30;
const uint32_t pollPauseMilliseconds = 100;
const uint32_t syncDelayMilliseconds = 5000;

// Mirrors whether the token is set, so that accountSignedIn needs neither an Account nor its lock.
// Atomic because save can also run on the job's thread.
std::atomic<bool> signedInFlag{false};

bool writeAccountFile(const std::string& token, const std::string& name,
                      const std::string& providers, int32_t lastSync) {
    // The token is a secret: the temporary file is private from its creation on, and the
    // rename keeps the old file whole until the new one is complete.
    const std::string temporary = std::string(platform::kAccountFile) + ".tmp";
    // A leftover from an earlier failed write goes first, so the file is created anew rather than
    // reused with its old permissions.
    platform::removePath(temporary.c_str());
    FILE* file = platform::openPrivateFile(temporary.c_str(), "w");
    if (!file) return false;
    // load splits each line at " = ", so the keys and that separator must match on both sides.
    const int written = std::fprintf(file,
                                     "# Quorvex account (signed in on this device). Delete this "
                                     "file to sign out here.\ntoken = %s\nname = %s\nproviders = "
                                     "%s\nlast_sync = %" PRId32 "\n",
                                     token.c_str(), name.c_str(), providers.c_str(), lastSync);
    // The data is forced to storage before the rename; otherwise a power cut could leave an
    // incomplete file under the final name.
    bool sound = written > 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // The file is closed even after a failed write, and an error that shows only on closing counts
    // as a failure too.
    if (std::fclose(file) != 0) sound = false;
    // The rename is tried only for a sound file. On failure just the temporary file is removed and
    // the previous account file stays.
    if (!sound || platform::renamePath(temporary.c_str(), platform::kAccountFile) != 0) {
        platform::removePath(temporary.c_str());
        return false;
    }
    return true;
}

std::string providerLabel(const std::string& provider) {
    if (provider == "google") return "Google";
    if (provider == "discord") return "Discord";
    // Worded to fit the sentence in pairWorker: "That sign-in added: it opens this account too".
    return "That sign-in";
}

}  // namespace

bool accountSignedIn() {
    return signedInFlag;
}

// Ages are rounded down: 89 s is "just now", 90 s is 90 / 60 = 1 min, 7199 s is 1 h. A clock set
// back gives a negative age, which also reads "just now".
std::string syncAgeText(int32_t lastSync, int64_t now) {
    if (lastSync == 0) return "not synced yet";
    const int64_t s = now - lastSync;
    if (s < 90) return "synced just now";
    if (s < 3600) return "synced " + std::to_string(s / 60) + " min ago";
    if (s < 86400) return "synced " + std::to_string(s / 3600) + " h ago";
    return "synced " + std::to_string(s / 86400) + " days ago";
}

std::string makeShortCode() {
    // Five random bits per character: the whole 32-symbol alphabet, evenly.
    unsigned char bytes[6];
    platform::randomBytes(bytes, sizeof bytes);
    std::string code;
    // A byte of 37 gives 37 & 31 = 5, the letter F.
    for (unsigned char b : bytes) code += shortCodeAlphabet[b & 31];
    return code;
}

std::string pairingStartBody(const std::string& id, const std::string& code,
                             const std::string& device, const std::string& platform, bool drive,
                             bool link) {
    // Quoting leaves letters and digits as they are and keeps any other text a JSON string.
    std::string body = "{\"id\":" + platform::jsonQuote(id) +
                       ",\"short\":" + platform::jsonQuote(code) +
                       ",\"device\":" + platform::jsonQuote(device) +
                       ",\"platform\":" + platform::jsonQuote(platform) +
                       ",\"drive\":" + (drive ? "true" : "false");
    // A plain sign-in leaves the member out instead of sending false.
    if (link) body += ",\"link\":true";
    return body + "}";
}

Account::~Account() {
    // The workers use this object's members, so the job must be over before they are destroyed.
    stop();
}

int64_t Account::now() {
    if (clockForTest) return clockForTest();
    return static_cast<int64_t>(std::time(nullptr));
}

void Account::pause(uint32_t milliseconds) {
    if (pauseForTest) {
        pauseForTest(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t Account::ticks() {
    return ticksForTest ? ticksForTest() : platform::platformTicks();
}

// Everything is parsed into locals and taken over under one lock, so other threads never see half
// an account. A file that is absent or not read whole leaves the locals empty, which means signed
// out.
void Account::load() {
    std::string token;
    std::string name;
    std::string providers;
    int32_t lastSync = 0;
    std::string text;
    if (platform::readWholeFile(platform::kAccountFile, text, platform::kAccountFileBytes) ==
        platform::FileRead::whole) {
        // The token is a secret: a file left readable by others is made private at once, not
        // only at the next save.
        if (platform::FileHandle file{platform::openRegularFile(platform::kAccountFile)})
            platform::makeFilePrivate(file.get());
        // Lines of any length: a long token is read whole rather than cut.
        for (std::string line : platform::splitLines(text)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            // Only the first " = " splits, so a value may contain another one. Lines without it,
            // such as the heading, are skipped.
            const size_t split = line.find(" = ");
            if (split == std::string::npos) continue;
            const std::string key = line.substr(0, split);
            std::string value = line.substr(split + 3);
            if (key == "token") {
                token = std::move(value);
            } else if (key == "name") {
                name = std::move(value);
            } else if (key == "providers") {
                providers = std::move(value);
            } else if (key == "last_sync") {
                lastSync = syncNumber(value);
            }
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    token_ = std::move(token);
    name_ = std::move(name);
    providers_ = std::move(providers);
    lastSync_ = lastSync;
    signedInFlag = !token_.empty();
}

// Takes mutex_ itself, so callers must not hold it. An empty token stands for signed out and
// removes the file.
void Account::save() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (token_.empty()) {
        platform::removePath(platform::kAccountFile);
        signedInFlag = false;
        return;
    }
    platform::makeDir(platform::kConfigRoot, 0755);
    platform::makeDir(platform::kConfigFolder, 0755);
    if (!writeAccountFile(token_, name_, providers_, lastSync_)) {
        // A failed write doesn't sign the user out: the token stays in memory for this run.
        platform::logLine("account: account.ini could not be written");
    }
    signedInFlag = true;
}

// The inner block releases mutex_ before save locks it again; a std::mutex can't be locked twice
// by one thread.
void Account::setCredentials(const std::string& token, const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        token_ = token;
        name_ = name;
        // Signing out forgets the sync time, so the next account doesn't start with the age of
        // this one's last sync.
        if (token.empty()) lastSync_ = 0;
    }
    save();
}

bool Account::signedIn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !token_.empty();
}

bool Account::hasProvider(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Commas around both sides make only whole names match: "goo" is not found in
    // ",google,discord,".
    return ("," + providers_ + ",").find("," + provider + ",") != std::string::npos;
}

std::string Account::statusLine() {
    return statusLine(now());
}

std::string Account::statusLine(int64_t now) {
    // Tested before busy, because a pairing runs as a job too and would otherwise read as a sync.
    if (waiting) return "Waiting for your phone...";
    if (busy) return "Syncing...";
    std::lock_guard<std::mutex> lock(mutex_);
    if (token_.empty()) return "Sign in";
    return name_ + "  \xC2\xB7  " + syncAgeText(lastSync_, now);
}

std::string Account::message() {
    return job_.message();
}

std::string Account::name() {
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
}

std::string Account::providers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return providers_;
}

int32_t Account::lastSync() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastSync_;
}

void Account::pairingInfo(std::string& url, std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The address is empty from startPairing until the service has accepted the pairing, while the
    // code is there from the start.
    url = pairUrl_;
    code = shortCode_;
}

void Account::setSettingsLines(const std::string& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    settingsLines_ = lines;
}

std::string Account::settingsLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settingsLines_;
}

std::vector<std::string> Account::takePulledSettingLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines = std::move(pulledSettingLines_);
    pulledSettingLines_.clear();
    return lines;
}

std::string Account::takeDriveRefreshToken() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string token = std::move(driveRefreshToken_);
    // A moved-from string may still hold its text; clearing it makes sure the token is handed out
    // only once.
    driveRefreshToken_.clear();
    return token;
}

// The workers call this on every way out. A path without it would leave `waiting` set, and
// statusLine would keep asking for the phone.
void Account::finish(const std::string& text) {
    // The job then clears busy and raises done, so the UI thread that sees done finds the
    // message and the job over.
    job_.setMessage(text);
    waiting = false;
}

void Account::startJob(std::function<void()> body) {
    // When the job doesn't start, no worker will reach finish, so `waiting` is taken back here.
    if (!job_.start(std::move(body))) waiting = false;
}

// Asks the job to end, waits for it and only then clears the flag. Cleared earlier, a running
// pairing could miss the request; left set, the next one would end at once.
void Account::stop() {
    job_.stop();
    job_.join();
    cancel = false;
}

void Account::signIn(const std::string& device, const std::string& platform, bool drive) {
    if (busy) return;
    // A plain sign-in never inherits the link mode of an earlier pairing that ended early: it
    // would send the link member with the token of an account no longer held.
    linkMode = false;
    startPairing(device, platform, drive);
}

void Account::addSignIn(const std::string& device, const std::string& platform) {
    // Adding a sign-in needs the present token, which pairWorker sends along with the start
    // request.
    if (busy || !signedIn()) return;
    linkMode = true;
    startPairing(device, platform, false);
}

void Account::startPairing(const std::string& device, const std::string& platform, bool drive) {
    // Set before the job starts: set afterwards, it could overwrite the reset by a worker that
    // finished quickly.
    waiting = true;
    // The id names the pairing in the address and in every poll; the short code goes out with the
    // start request and is what pairingInfo returns.
    std::string id = randomCode(40);
    std::string code = makeShortCode();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keeps pairingInfo from pairing the new code with the address of an earlier attempt.
        pairUrl_.clear();
        shortCode_ = code;
    }
    // The job holds its own copies, since the caller's strings may be gone by the time it runs.
    startJob([this, id = std::move(id), code = std::move(code), device, platform, drive] {
        pairWorker(id, code, device, platform, drive);
    });
}

void Account::cancelPairing() {
    // Only a pairing is stopped, not a running sync. `waiting` stays set until the worker notices
    // and calls finish.
    if (waiting) job_.stop();
}

void Account::signOut() {
    startAction("signout", false);
}

void Account::deleteAccount() {
    startAction("delete", true);
}

void Account::startAction(const char* path, bool deleting) {
    if (busy) return;
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (token_.empty()) return;
        // The worker gets a copy and needs no lock while its request runs.
        token = token_;
    }
    startJob([this, action = std::string(path), deleting, token = std::move(token)] {
        actionWorker(action, deleting, token);
    });
}

void Account::requestSync() {
    if (!signedIn()) return;
    // Each call moves the due time on: calls at ticks 1000 and 4000 make it 6000, then 9000.
    syncDue_ = ticks() + syncDelayMilliseconds;
    // For example, tick 4294962296 plus 5000 wraps to exactly 0.
    if (syncDue_ == 0) syncDue_ = 1;  // 0 means none scheduled
}

void Account::tick(const library::Library& library) {
    // While a job runs the due time is kept, so a sync that falls due meanwhile starts at a tick
    // after the job ends.
    if (syncDue_ == 0 || busy) return;
    // By difference, so the due time still comes when the tick counter wraps.
    if (static_cast<int32_t>(ticks() - syncDue_) < 0) return;
    syncNow(library);
}

// Runs on the job's thread in three stages: announce the id and code to the service, poll until
// the phone is done, then either report the added sign-in or store the new credentials.
void Account::pairWorker(std::string id, std::string code, std::string device, std::string platform,
                         bool drive) {
    const bool link = linkMode;
    std::vector<std::string> headers = {"Content-Type: application/json"};
    if (link) {
        std::lock_guard<std::mutex> lock(mutex_);
        headers.push_back("Authorization: Bearer " + token_);
    }
    const std::string body = pairingStartBody(id, code, device, platform, drive, link);
    HttpRequest start;
    start.url = accountApiBase() + "start";
    start.headers = std::move(headers);
    // The request holds a pointer, so the body has to outlive the call.
    start.body = &body;
    start.totalSeconds = pairingTimeoutSeconds;
    start.answerLimit = jsonReplyLimit;
    // Lets a cancel break off a request in progress, not just the pauses between polls.
    start.stop = &cancel;
    HttpResult answer = httpRequest(start);
    if (answer.end == HttpEnd::stopped) {
        linkMode = false;
        finish("");
        return;
    }
    // A reply cut short (past the cap, or broken off) is no answer, whatever its status.
    const int32_t status = answer.end == HttpEnd::completed ? answer.status : 0;
    const std::string error = answer.error;
    // Worked out before the body is moved out of the answer on the next line.
    const std::string told = requestFailureWords(answer);
    std::string reply = std::move(answer.body);
    // Only a link start carries a token that can be refused; a 401 to a plain sign-in is handled
    // as a general failure below.
    if (status == 401 && link) {
        linkMode = false;
        finish("This device was signed out. Sign in again first");
        return;
    }
    if (status != 200) {
        platform::logLine("account: pairing start failed (status %d): %s", static_cast<int>(status),
                          error.c_str());
        linkMode = false;
        finish(told.empty() ? "Couldn't reach the account service"
                            : "Couldn't reach the account service: " + told);
        return;
    }
    // Only an explicit false ends the pairing here; a reply with any other value goes on.
    if (platform::jsonValue(reply, "ready") == "false") {
        linkMode = false;
        finish("Quorvex accounts aren't switched on yet. Check back soon");
        return;
    }
    {
        // The address is given out only now, so a phone can't open a pairing that the service
        // hasn't accepted.
        std::lock_guard<std::mutex> lock(mutex_);
        pairUrl_ = siteBase() + "/acc?i=" + id;
    }
    // The limit counts from here, so a slow start request doesn't shorten the time for the phone.
    const int64_t started = now();

    bool answered = false;
    // The limit is checked between polls only: at 599 s one more round of pauses and a poll still
    // follow, at 600 s the loop ends.
    while (!cancel && now() - started <= pairingLimitSeconds) {
        for (int i = 0; i < pausesPerPoll && !cancel; ++i) pause(pollPauseMilliseconds);
        if (cancel) break;
        HttpRequest poll;
        poll.url = accountApiBase() + "pair/" + id;
        poll.totalSeconds = pairingTimeoutSeconds;
        poll.answerLimit = jsonReplyLimit;
        poll.stop = &cancel;
        HttpResult polled = httpRequest(poll);
        reply = std::move(polled.body);
        const int32_t pollStatus = polled.end == HttpEnd::completed ? polled.status : 0;
        if (pollStatus == 202 || pollStatus == 0) continue;  // the phone is not done, or no reply
        // Any other complete reply also ends the wait, but only a 200 counts as an answer; the
        // rest end in the time-out message below.
        answered = pollStatus == 200;
        break;
    }

    // A linked sign-in opens the account this device already has, so the stored token and name
    // stay as they are.
    if (answered && link && platform::jsonValue(reply, "linked") == "true") {
        linkMode = false;
        if (platform::jsonValue(reply, "merged") == "true") {
            finish("Accounts combined. Syncing favourites and play time...");
        } else {
            finish(providerLabel(platform::jsonValue(reply, "provider")) +
                   " added: it opens this account too");
        }
        return;
    }
    // After a failed poll `reply` may still hold that poll's text, so it is searched for a token
    // only when the poll was answered.
    const std::string token = answered ? platform::jsonValue(reply, "token") : std::string();
    if (token.empty()) {
        linkMode = false;
        // A pairing that the user cancelled ends without a message.
        finish(cancel ? "" : "Sign-in timed out. Try again from Settings");
        return;
    }
    std::string name = platform::jsonValue(reply, "name");
    // statusLine begins with the name, so it must not be empty.
    if (name.empty()) name = "Player";
    const std::string driveRefresh = platform::jsonValue(reply, "drive_refresh");
    setCredentials(token, name);
    // This token is not written to the account file; it waits in memory for takeDriveRefreshToken.
    if (!driveRefresh.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        driveRefreshToken_ = driveRefresh;
    }
    linkMode = false;
    platform::logLine("account: signed in");
    // Comes after setCredentials, so a UI that sees the job done already finds the account signed
    // in.
    finish("Signed in as " + name + ". Syncing favourites and play time...");
}

void Account::actionWorker(std::string path, bool deleting, std::string token) {
    const std::string body = "{}";
    HttpRequest action;
    action.url = accountApiBase() + path;
    action.headers = {"Authorization: Bearer " + token, "Content-Type: application/json"};
    action.body = &body;
    action.totalSeconds = actionTimeoutSeconds;
    action.answerLimit = jsonReplyLimit;
    // No stop flag: a sign-out or deletion the user asked for reaches the service even when the
    // program quits meanwhile (quit waits for it, within its time-out).
    const HttpResult result = httpRequest(action);
    const int32_t status = result.status;
    const std::string& error = result.error;
    // A failed deletion keeps the credentials so that the user can try again. With a 401 the
    // service no longer accepts the token, so it is dropped here as well. A sign-out clears the
    // device whatever the status, even without a network.
    if (deleting && status != 200 && status != 401) {
        platform::logLine("account: deletion failed (status %d): %s", static_cast<int>(status),
                          error.c_str());
        finish("Couldn't delete the account right now. Try again later");
        return;
    }
    // The empty token makes save remove the account file and clear the signed-in flag.
    setCredentials("", "");
    finish(deleting ? "Quorvex account deleted, with everything synced to it"
                    : "Signed out. Favourites and play time stay on this device");
}

}  // namespace online
