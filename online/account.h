#pragma once
// The Quorvex account on this device: sign-in by phone pairing, adding a second sign-in
// provider, sign-out and deletion, account.ini, the settings row's status line and the two-way
// sync of the play records and synced settings (account_sync.cpp). One background job at a
// time runs a pairing, a sign-out or deletion, or a sync; the UI thread polls `done`.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/background_job.h"

namespace library {
class Library;
}

namespace online {

// Whether this process holds an account token; read by the cloud sync's worker.
bool accountSignedIn();

class Account {
    // First, so that the flags below can name its members.
    platform::BackgroundJob job_;

public:
    // The running or next pairing adds a sign-in to the signed-in account (the QR overlay then
    // shows its "Add a sign-in" texts).
    std::atomic<bool> linkMode{false};
    std::atomic<bool>& busy = job_.busy;      // a job runs: pairing, sync, sign-out or deletion
    std::atomic<bool>& done = job_.finished;  // a job has ended; the UI exchanges it with false
    std::atomic<bool>& cancel = job_.stopRequested;  // a pairing or a sync ends at its next check
    std::atomic<bool> waiting{false};                // a pairing waits for the phone

    // Test seams; set them only while no job runs. Empty: the real clocks.
    std::function<int64_t()> clockForTest;       // Unix seconds
    std::function<void(uint32_t)> pauseForTest;  // one pause of the given milliseconds
    std::function<uint32_t()> ticksForTest;      // the millisecond ticks of requestSync

    Account() = default;
    ~Account();  // as stop(), before the members the job uses are gone
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    // Reads account.ini (token, name, providers, last_sync) and narrows its mode to 0600 when it
    // is wider; a missing file leaves the device signed out. Sets the process-wide flag.
    void load();
    // Writes account.ini (0600) while a token is held, else removes it. Sets the process-wide
    // flag. Takes the mutex itself.
    void save();

    bool signedIn();
    // Whether `provider` ("google", "discord") is on the comma-separated provider list.
    bool hasProvider(const std::string& provider);
    // The account row of the settings: "Waiting for your phone...", "Syncing...", "Sign in", or
    // the name, "  ·  " and the age of the last sync.
    std::string statusLine();
    std::string statusLine(int64_t now);
    // The last job's message; empty texts are not shown.
    std::string message();
    std::string name();
    std::string providers();
    int32_t lastSync();
    // The phone page (the QR code's address) and the short code of the running pairing; the
    // address stays empty until the service has taken the pairing.
    void pairingInfo(std::string& url, std::string& code);

    // Starts a pairing that signs this device in; the UI passes "PC", kPlatformName and
    // drive = true when no cloud-save provider is linked. Nothing while a job runs.
    void signIn(const std::string& device, const std::string& platform, bool drive);
    // Starts a pairing that adds a sign-in provider to the signed-in account. Nothing while a
    // job runs or when signed out.
    void addSignIn(const std::string& device, const std::string& platform);
    // Ends a pairing that waits for the phone, with an empty message.
    void cancelPairing();
    // Nothing when signed out or while a job runs.
    void signOut();
    void deleteAccount();

    // Schedules a sync 5000 ms from now when signed in; each call moves it on.
    void requestSync();
    // Every frame: starts the scheduled sync once it is due and no job runs.
    void tick(const library::Library& library);
    // Sends the play records and settingsLines; nothing when signed out or while a job runs.
    void syncNow(const library::Library& library);
    // Every frame on the UI thread: merges the last sync's reply into the library and keeps its
    // "#set" lines for takePulledSettingLines. True when a play record changed (the library
    // has then been saved).
    bool applyPulled(library::Library& library);

    // The synced-settings lines ("#set\t<key>\t<value>\t<time>\n" each) for the next sync;
    // the settings store replaces them whole.
    void setSettingsLines(const std::string& lines);
    std::string settingsLines();
    // The "#set" lines of the last merged reply, without their line end; the list is emptied.
    std::vector<std::string> takePulledSettingLines();
    // A Google Drive refresh token handed out at sign-in, once; empty when none.
    std::string takeDriveRefreshToken();

    // At shut-down: asks a pairing or a sync to end, which cuts its request in flight short,
    // and waits for the worker. A sign-out or deletion ends with its request (at most its
    // time-out).
    void stop();

private:
    void setCredentials(const std::string& token, const std::string& name);
    void finish(const std::string& text);
    // Starts body on the job; a job that can't start clears `waiting` again.
    void startJob(std::function<void()> body);
    void startPairing(const std::string& device, const std::string& platform, bool drive);
    void startAction(const char* path, bool deleting);
    void pairWorker(std::string id, std::string code, std::string device, std::string platform,
                    bool drive);
    void actionWorker(std::string path, bool deleting, std::string token);
    void syncWorker(std::string body, std::string token);
    int64_t now();
    void pause(uint32_t milliseconds);
    uint32_t ticks();

    std::mutex mutex_;  // guards every text below, lastSync_ and pulledPending_
    std::string token_;
    std::string name_;
    std::string providers_;
    int32_t lastSync_ = 0;
    std::string pairUrl_;
    std::string shortCode_;
    std::string pulledBody_;
    bool pulledPending_ = false;
    std::string settingsLines_;
    std::string driveRefreshToken_;
    std::vector<std::string> pulledSettingLines_;
    uint32_t syncDue_ = 0;  // UI thread only; 0 = none scheduled
};

// The sync part of the status line for a last sync at lastSync, seen at now.
std::string syncAgeText(int32_t lastSync, int64_t now);
// The short code's alphabet: letters without I and O, digits 2 to 9.
extern const char* const shortCodeAlphabet;
// Six characters of shortCodeAlphabet.
std::string makeShortCode();
// The compact JSON body of the pairing start request.
std::string pairingStartBody(const std::string& id, const std::string& code,
                             const std::string& device, const std::string& platform, bool drive,
                             bool link);

}  // namespace online
