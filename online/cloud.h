#pragma once
// Cloud saves: the user's saves, save states, journal and (while signed out of the Quorvex
// account) play records kept in step with the app folder of Dropbox or the application-data
// folder of Google Drive. The object keeps the link (cloud.ini), the access token, one
// background job at a time for a sync run, a link flow or an unlink, and the one message that
// ends each job.
//
// The UI thread polls: it exchanges `done` with false once per frame and then reads message()
// and libraryDownloaded(). Every text is guarded (by the object's mutex, the message by the
// job's) and copied out by its getter, so the UI may read them while a job runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/background_job.h"

namespace online {

enum class CloudProvider { dropbox, googleDrive };

// "gdrive" for Google Drive, "dropbox" otherwise: the provider's name in cloud.ini and in the
// saves index.
const char* providerName(CloudProvider provider);
// "Google Drive" or "Dropbox".
const char* providerLabel(CloudProvider provider);

// The Quorvex account's token from account.ini; empty when signed out.
std::string readAccountToken();

// What a job sees of the link; taken under the mutex in one piece.
struct CloudLink {
    CloudProvider provider = CloudProvider::dropbox;
    std::string refreshToken;
    std::string accessToken;
    int64_t accessExpiry = 0;  // Unix seconds; the access token is used while now is below it
    std::string account;       // e-mail address or display name of the linked account
    int32_t lastSync = 0;      // end of the last run without a failure or a cancel; 0 = never
};

class Cloud {
    // First, so that the flags below can name its members.
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& busy = job_.busy;      // a sync run, a link flow or an unlink runs
    std::atomic<bool>& done = job_.finished;  // a job has ended; the UI exchanges it with false
    std::atomic<bool>& cancel = job_.stopRequested;  // the running job ends at its next check
    std::atomic<bool> waiting{false};                // a link flow waits for the user's phone
    std::atomic<bool> unlinking{false};              // the running job is an unlink

    // Test seams; set them only while no job runs. Empty: the real clocks.
    std::function<int64_t()> clockForTest;       // Unix seconds, also the link flows' timer
    std::function<void(uint32_t)> pauseForTest;  // one pause of the given milliseconds

    Cloud() = default;
    ~Cloud();  // as stop(), before the members the job uses are gone
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    // Reads cloud.ini (provider, refresh token, client id and secret, account, last sync); a
    // missing file changes nothing. UI thread, before the first job.
    void load();
    // Writes cloud.ini (0600, through a fresh "cloud.ini.part") while a refresh token is held,
    // else removes it.
    void save();
    // A valid access token is held afterwards (refreshed at the provider, or through the account
    // service for a Drive link that the account handed over); else false with the reason.
    bool ensureAccessToken(std::string& error);
    // Nothing while a job runs. Starts the unlink on the worker, since the provider may take
    // up to 8 s to answer (plus a Dropbox token refresh): runUnlink.
    void unlink();
    // The unlink on the calling thread, the worker's body; busy must be set. Revokes the link at
    // the provider, forgets the tokens, removes cloud.ini and cloud-sync.tsv and ends with
    // finish("Cloud saves unlinked"). The user's files stay on both sides.
    void runUnlink();

    // The cloud-saves row: "Waiting for your phone...", "Syncing...", "Off", or the provider,
    // the account in parentheses and the age of the last sync.
    std::string statusLine();
    std::string statusLine(int64_t now);
    bool linked();  // a refresh token is held
    CloudProvider provider();
    std::string providerLabel();  // of the linked (or last linked) provider
    std::string account();
    int32_t lastSync();
    // The last job's message; empty for a quiet run with nothing to report or a cancelled link.
    std::string message();
    // The last finished job wrote config/quorvex/library.tsv: the play records in memory are
    // stale and must be read again before anything saves them.
    bool libraryDownloaded();
    // The link address for the QR code, Google's user code (empty for Dropbox) and the hint.
    void pairingInfo(std::string& url, std::string& code, std::string& hint);
    // Ends a link flow that waits for the phone, with an empty message; nothing otherwise.
    void cancelPairing();

    // Starts a sync run unless unlinked or a job runs. A quiet run with nothing to report ends
    // with an empty message.
    void sync(bool quiet);
    // Starts the Dropbox link flow, or Google Drive's for exactly "gdrive". Nothing while a job
    // runs. A successful link ends with its first sync's message.
    void link(const std::string& provider);
    // Takes a Drive refresh token that the account sign-in handed over and checks it through
    // the account service, then runs the first sync. Nothing while a job runs or for "".
    void useAccountDrive(const std::string& refreshToken);

    // At shut-down: asks the job to end and waits for the worker; the job's transfer under way
    // is cut short.
    void stop();

    // One sync run on the calling thread, ending with finish(). The worker's body; tests call it
    // to run a sync without a thread. busy must be set.
    void runSync();

private:
    friend struct SyncRun;

    void finish(const std::string& text);
    // Forgets the last job's library download and starts body on the job; a job that can't
    // start clears `waiting` and `unlinking` again.
    void startJob(std::function<void()> body);
    void linkDropbox(std::string linkId, std::string verifier);
    void linkGoogle();
    void linkAccountDrive();
    // Stores a new link, writes cloud.ini, forgets the old sync state and runs the first sync.
    void finishLink(CloudLink made);
    bool pauseUnlessCancelled(uint32_t milliseconds);
    // What ends a request when the job is stopped: the cancel flag while a job runs, else none.
    const std::atomic<bool>* jobStop() const;
    int64_t now();
    int64_t monotonicSeconds();
    CloudLink snapshot();
    void setLastSync(int32_t value);

    std::mutex mutex_;  // guards link_, the texts below and libraryDownloaded_
    CloudLink link_;
    std::string linkUrl_;
    std::string userCode_;
    std::string linkHint_;
    bool libraryDownloaded_ = false;
    bool quiet_ = false;  // set by sync(); kept for the first sync of a later link
};

// The sync age of the status line for a last sync at lastSync, seen at now: "not synced yet",
// "synced just now" (under 120 s, also in the future), "synced N min ago" (under 7200 s),
// "synced N h ago" (under 172800 s), else "synced N days ago".
std::string cloudSyncAge(int32_t lastSync, int64_t now);

}  // namespace online
