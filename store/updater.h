#pragma once
// The program's self-update: reads the signed update feed, and when it offers a newer build,
// downloads the archive while hashing it and installs it into the app folder. Nothing
// downloaded is installed unless the feed's Ed25519 signature and the archive's SHA-256 both
// verify. One run at a time on the updater's own worker thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "online/sha256.h"
#include "platform/background_job.h"

namespace store {

// The parsed update feed.
struct UpdateInfo {
    int32_t build = 0;
    std::string version;
    std::string zip;     // the archive's address: absolute, or a path on the update site
    std::string sha256;  // 64 hexadecimal digits
    std::string sig;     // 128 hexadecimal digits: Ed25519 over signedText()

    // The bytes the publisher signs, each line ended by a line feed: the tag line, then
    // "build=", "version=", "zip=" and "sha256=" with the fields.
    std::string signedText() const;
    // True when `sig` is a valid signature of signedText() under updatePublicKey().
    bool verifySignature() const;
};

// Where the last run stands; the numbers are those of the service's description.
enum class UpdaterState : int32_t {
    Idle = 0,      // no run yet in this session
    Checking = 1,  // the feed, its build number and its signature
    // Nothing to install; also, once said, a build whose install didn't take or that the app
    // folder can't take.
    UpToDate = 2,
    Downloading = 3,  // the archive
    Installing = 4,
    Updated = 5,  // the new build is in place: the user interface asks for a restart
    // Failed or skipped, with the reason as the message; also the first check that finds the
    // feed's build installed before and still not running (then never installed again), or the
    // app folder unable to take it (asked again at each start, the build never downloaded
    // while it can't).
    Failed = 6,
};

// A run is on its way in these states; a new one can't start.
bool updaterRunning(UpdaterState state);

// The user interface polls `changed` once per frame (exchanging it with false) and then reads
// `state` and message(). While Downloading or Installing it shows message() with `progress`.
class Updater {
public:
    Updater() = default;
    // As stop().
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Ignored while a run is on its way; otherwise joins the finished worker, sets Checking
    // (without raising `changed`) and starts a run; when no thread can be made the state stays
    // as it was. Every caller passes true: a newer signed build is always downloaded and
    // installed.
    void start(bool install);
    // Waits for the worker when there is one.
    void join();
    // At shut-down: cuts the feed's or the archive's transfer short (a started install runs to
    // its end), then joins the worker. A later start runs as usual.
    void stop();
    // The text that goes with the current state.
    std::string message();
    // Worker side: the message first, then the state, then `changed`, so that whoever takes
    // `changed` reads the message of that state.
    void setState(UpdaterState newState, const std::string& text);
    // One check-and-install run.
    void run();
    // Installs the archive at a local path into the app folder, advancing `progress`.
    bool installProgramFiles(const std::string& archivePath, std::string& error);

    std::atomic<UpdaterState> state{UpdaterState::Idle};
    // Raised by every state change, not only at the end of a run as the job's `finished` is.
    std::atomic<bool> changed{false};
    std::atomic<float> progress{0.0f};  // the download's fraction, then the install's
    // Set by a run that found a newer signed build and an app folder that can't take it, cleared
    // by every other run: the user interface's switch for automatic updates says so.
    std::atomic<bool> folderRefused{false};

private:
    std::mutex mutex_;
    // Not the job's message, which each start clears: while Checking, the last run's text stays.
    std::string message_;
    platform::BackgroundJob job_;  // the run's thread and the stop request its transfers obey
};

// The message of a check that got no feed: "Couldn't check for updates", which the user
// interface doesn't show. A check whose server couldn't be verified, or whose feed passed its
// 64 KiB, adds why (": the server's certificate isn't trusted by cacert.pem", ": the server's
// answer was larger than 64 KB"), and is shown; so does a failed update download.
extern const char* const couldntCheckForUpdates;

// This build's number, compared with the feed's and sent with the reports.
int32_t currentBuild();  // platform::buildNumber()

// The first line of the signed text. It names the platform, so that a feed signed for another
// platform's build never verifies here.
extern const char* const updateSignatureTag;  // platform::kUpdateSignatureTag (17 characters)
// The publisher's Ed25519 public key as 64 hexadecimal digits: the value of the setting below
// until it is set.
extern const char* const defaultUpdatePublicKey;
// The feed: siteBase() + "/download/latest-pc.json".
std::string updateFeedAddress();

// The most bytes the update archive may bring: the feed doesn't name its size, so the bound is
// one that fits a release with room to grow (the program, its libraries, data and fonts pack to
// some megabytes, a Debug build's to some tens): 256 MiB. An archive past it ends its transfer, and
// the run says so.
extern const int64_t defaultUpdateArchiveLimit;
int64_t updateArchiveLimit();
// Replaces the bound; a value of 0 or below restores the default. Safe from any thread.
void setUpdateArchiveLimit(int64_t bytes);

// The public key the feed's signature is checked with. Safe from any thread.
std::array<uint8_t, 32> updatePublicKey();
// Sets the key from 64 hexadecimal digits (either case); an empty text restores the default.
// Anything else is refused (false) and the key in force stays.
bool setUpdatePublicKey(const std::string& hex);

// A key's value in the feed, read as platform::jsonValue reads it; empty when the key or its
// value is missing.
std::string feedField(const std::string& text, const std::string& key);
// Reads the feed; true when build > 0, zip is not empty, sha256 has 64 characters and sig 128.
// A build beyond the 32-bit range is not well formed.
bool parseFeed(const std::string& text, UpdateInfo& info);

// Test-only entry: called on the worker thread as each run begins; empty to remove.
void setUpdaterWorkerHookForTest(std::function<void()> hook);

}  // namespace store
