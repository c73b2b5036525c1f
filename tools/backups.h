#pragma once
// Zip backups of the user's saves, states, cheats and the program's records and settings in
// sdmc:/config/quorvex/backups; only the five newest archives are kept.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/background_job.h"
#include "tools/zip_writer.h"

namespace tools {

// One backup at a time on its own worker thread. The user interface polls `finished` once per
// frame (exchanging it with false) and then reads message(); while `running` it shows
// done / total.
class Backups {
public:
    Backups() = default;
    Backups(const Backups&) = delete;
    Backups& operator=(const Backups&) = delete;

    // Does nothing while a backup runs; otherwise joins the finished worker and starts a new
    // one. `isAutomatic` is true for the start-up backup. `finished` is not reset here.
    void start(bool isAutomatic);
    // The start-up backup, as start(true), when backupDue() says so: the due test walks the
    // user's folders, so it runs on the worker too. One that isn't due ends without a message.
    void startIfDue();
    // The outcome of the last backup; a failure's message begins with "Backup failed". Empty
    // while a backup runs.
    std::string message() const;
    // Waits for the worker when there is one.
    void join();
    // The worker body: collects the backup set, writes the archive, keeps the five newest.
    void run();

    bool automatic = false;  // the running or last backup came from the start-up due test

private:
    // A backup has no stop request: the job's destructor asks, the body never looks, and the
    // join waits for the archive to be written.
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& running = job_.busy;
    std::atomic<bool>& finished = job_.finished;
    std::atomic<int32_t>& done = job_.done;    // files taken by the archive writer so far
    std::atomic<int32_t>& total = job_.total;  // files collected for the running backup
};

// The files a backup holds, in archive order: the six data folders' files, then those of the
// five record and settings files that exist; `foldersLeftOut`, when given, gets how many
// folders lay too deep to be walked.
std::vector<std::string> backupSet(int* foldersLeftOut = nullptr);

// Names (not paths) of the archives in the backups folder, greatest (newest) first; empty when
// the folder can't be listed. An archive is any name "quorvex-backup-*.zip".
std::vector<std::string> listBackups();

// Removes what a backup killed mid-way left in the backups folder: its
// "quorvex-backup-*.zip.tmp" working file. Called at start-up, before any backup runs.
void removeUnfinishedBackups();

// "Never" without an archive, else the newest archive's date and time from its name.
std::string lastBackupLabel();

// The label of one archive name: "Mar 5, 14:07" from quorvex-backup-20240305-1407.zip; a name
// shorter than 28 characters comes back unchanged, a month outside 1-12 shows as "?".
std::string backupLabel(const std::string& name);

// Whether the start-up backup should run: something to back up, and either no archive yet or
// the newest one more than 20 hours old with a file of the set changed after it.
bool backupDue();

// The archive name for a moment (seconds since 1970, local time):
// "quorvex-backup-%Y%m%d-%H%M.zip".
std::string backupArchiveName(int32_t when);

// The user's message for an archive written with `summary` from a set of `collected` files:
// "Backed up N files (saves, states and settings)" when every file went in, otherwise a
// message beginning "Backup failed" that says how many did not; folders too deep to be walked
// are named after it ("; 1 folder more than 64 levels deep was left out").
std::string backupMessage(const ZipSummary& summary, int collected, int foldersLeftOut = 0);

// Test-only entry: called on the worker thread once each backup has collected its set, before
// the archive is written; empty to remove.
void setBackupWorkerHookForTest(std::function<void()> hook);
// Test-only entry: called as each backupDue() begins, before it walks the folders; empty to
// remove.
void setBackupDueHookForTest(std::function<void()> hook);

}  // namespace tools
