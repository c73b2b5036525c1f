/*
 * Collects the user's saves, states and records into dated zip archives and keeps a small number
 * of them. A backup goes through one path: the set is gathered, the folder made, the zip written,
 * older archives pruned and the outcome left as the job's message. An automatic start first asks,
 * inside the job, whether a backup is due. Archives are known by name alone, so the fixed-width
 * date in the name decides which is newest, which are pruned and what label is shown.
 */
#include "tools/backups.h"

#include <dirent.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <set>
#include <utility>

#include "library/unix_time.h"
#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/file_walk.h"
#include "platform/path_mapping.h"

namespace tools {

namespace {

const int32_t backupInterval = 72000;  // 20 hours
const size_t archivesKept = 5;
// The length up to the end of the minutes: 15 for "quorvex-backup-", 8 for the date, 1 for the
// dash and 4 for the time. backupLabel cuts at fixed positions within it.
const size_t labelledNameLength = 28;

const char* const backupFolders[] = {
    platform::kSavesFolder,
    platform::kStatesFolder,
    platform::kEngineFolder,
    platform::kCheatsFolder,
    platform::kRetroArchSavesFolder,
    platform::kRetroArchStatesFolder,
    platform::kStoreRetroArchSavesFolder,
    platform::kStoreRetroArchStatesFolder,
};

const char* const backupFiles[] = {
    platform::kLibraryFile,         platform::kSettingsFile,        platform::kSystemsFile,
    platform::kLibrarySnapshotFile, platform::kBackupStoreListFile,
};

// A static inside the function is built on first use, and the returned reference lets the setter
// replace it. Empty unless a test sets it, so callers check it before the call.
std::function<void()>& workerHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& dueHook() {
    static std::function<void()> hook;
    return hook;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size check comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool startsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// Returns how many folders lay too deep to be walked.
int gatherCandidates(std::vector<std::string>& out, bool onlyExistingFiles) {
    // Folders too deep to walk are counted rather than treated as a failure, so the final message
    // can mention them.
    int foldersLeftOut = 0;
    for (const char* folder : backupFolders) {
        foldersLeftOut += platform::listFilesRecursive(folder, out);
    }
    for (const char* file : backupFiles) {
        platform::FileStat status;
        // Like the folders' files, a record that is a link out of the data folder stays out.
        if (!onlyExistingFiles || (platform::statPath(file, &status) == 0 && status.isFile &&
                                   platform::isInDataFolder(platform::mapPath(file)))) {
            // With onlyExistingFiles false the record goes in unchecked; backupDue looks at each
            // path itself.
            out.push_back(file);
        }
    }
    return foldersLeftOut;
}

// Keeps the time modulo 2^32, going through unsigned so that the cut is well defined: 4294967301
// becomes 5.
int32_t lowBits(int64_t seconds) {
    return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

// Keeps the five greatest names, except that the archive just written always stays: a name
// that sorts above it (a wrong clock, a renamed file) must not push it out.
void keepNewestArchives(const std::string& written) {
    const std::vector<std::string> names = listBackups();
    const bool listed = std::find(names.begin(), names.end(), written) != names.end();
    size_t othersKept = 0;
    // The written archive uses one of the five places when it is listed. With six names and the
    // written one sorting last, the four greatest others stay and the fifth goes.
    const size_t othersAllowed = listed ? archivesKept - 1 : archivesKept;
    for (const std::string& name : names) {
        if (name == written) continue;
        if (othersKept < othersAllowed) {
            ++othersKept;
            continue;
        }
        platform::removePath((std::string(platform::kBackupsFolder) + "/" + name).c_str());
    }
}

// Makes the backups folder and the folders above it. The errno of a write the system refused
// when that left the folder unmade (the archive's own failure would only say it isn't there),
// else 0.
int makeBackupsFolder() {
    int refused = 0;
    for (const char* folder :
         {platform::kConfigRoot, platform::kConfigFolder, platform::kBackupsFolder}) {
        if (platform::makeDir(folder, 0777) == 0) continue;
        // Copied at once, before another call can change errno. A folder that already exists also
        // fails here, which is why a failure doesn't end the loop.
        const int error = errno;
        if (refused == 0 && platform::isRefusedWrite(error)) refused = error;
    }
    platform::FileStat status;
    // Whether the folder is there decides; a refusal higher up doesn't matter if it is.
    return platform::statPath(platform::kBackupsFolder, &status) == 0 ? 0 : refused;
}

}  // namespace

// A request made while a job runs is dropped, not queued. The join ends the previous job before
// its state is set anew.
void Backups::start(bool isAutomatic) {
    if (running.load()) return;
    join();
    automatic = isAutomatic;
    job_.start([this] { run(); });
}

void Backups::startIfDue() {
    if (running.load()) return;
    join();
    automatic = true;
    // The check looks at every candidate file, so it runs in the job and not in the caller. When
    // nothing is due, run() is skipped and sets no message.
    job_.start([this] {
        if (backupDue()) run();
    });
}

std::string Backups::message() const {
    return job_.message();
}

void Backups::join() {
    job_.join();
}

void Backups::run() {
    int foldersLeftOut = 0;
    const std::vector<std::string> files = backupSet(&foldersLeftOut);
    // Set before writing starts, so that `done`, which writeZip is given, has a total to be
    // measured against.
    total = static_cast<int32_t>(files.size());
    if (workerHook()) workerHook()();

    std::string outcome;
    if (files.empty()) {
        outcome = "Nothing to back up yet";
        const std::string leftOut = platform::foldersLeftOutWords(foldersLeftOut);
        if (!leftOut.empty()) outcome += "; " + leftOut;
    } else {
        const int folderRefused = makeBackupsFolder();
        const std::string name = backupArchiveName(library::unixNow());
        const std::string path = std::string(platform::kBackupsFolder) + "/" + name;
        std::string error;
        ZipSummary summary;
        if (folderRefused != 0) {
            outcome = "Backup failed: " + zipNotCreatedError(folderRefused);
        } else if (!writeZip(path, files, error, &done, &summary)) {
            outcome = "Backup failed: " + error;
        } else if (summary.entries == 0) {
            // An empty archive would stand in as the newest backup and push out a real one.
            platform::removePath(path.c_str());
            outcome = backupMessage(summary, static_cast<int>(files.size()), foldersLeftOut);
        } else {
            // Pruning comes only after an archive with entries was written, so a failed backup
            // costs no older one.
            keepNewestArchives(name);
            outcome = backupMessage(summary, static_cast<int>(files.size()), foldersLeftOut);
        }
    }

    job_.setMessage(outcome);
}

std::vector<std::string> backupSet(int* foldersLeftOut) {
    std::vector<std::string> files;
    const int leftOut = gatherCandidates(files, true);
    if (foldersLeftOut) *foldersLeftOut = leftOut;
    return files;
}

std::vector<std::string> listBackups() {
    std::vector<std::string> names;
    for (const std::string& name : platform::folderEntryNames(platform::kBackupsFolder)) {
        if (startsWith(name, "quorvex-backup-") && endsWith(name, ".zip")) names.push_back(name);
    }
    // Greatest first, which is newest first for dated names; callers take front() as the newest
    // archive.
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    return names;
}

void removeUnfinishedBackups() {
    for (const std::string& name : platform::folderEntryNames(platform::kBackupsFolder)) {
        // Finished archives end in ".zip" and don't match; listBackups in turn passes over these.
        if (startsWith(name, "quorvex-backup-") && endsWith(name, ".zip.tmp"))
            platform::removePath((std::string(platform::kBackupsFolder) + "/" + name).c_str());
    }
}

std::string lastBackupLabel() {
    const std::vector<std::string> names = listBackups();
    return names.empty() ? "Never" : backupLabel(names.front());
}

// "quorvex-backup-20250314-0915.zip" gives "Mar 14, 09:15". The fallback name of zeros has month 0
// and gives "? 0, 00:00". A shorter name is returned whole, which keeps each substr in range.
std::string backupLabel(const std::string& name) {
    if (name.size() < labelledNameLength) return name;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = std::atoi(name.substr(19, 2).c_str());
    const int day = std::atoi(name.substr(21, 2).c_str());
    const std::string monthName = month >= 1 && month <= 12 ? months[month - 1] : "?";
    return monthName + " " + std::to_string(day) + ", " + name.substr(24, 2) + ":" +
           name.substr(26, 2);
}

bool backupDue() {
    if (dueHook()) dueHook()();
    const std::vector<std::string> names = listBackups();
    std::vector<std::string> candidates;
    gatherCandidates(candidates, false);
    int32_t newest = 0;
    for (const std::string& path : candidates) {
        platform::FileStat status;
        if (platform::statPath(path.c_str(), &status) == 0 && status.isFile) {
            newest = std::max(newest, lowBits(status.mtime));
        }
    }
    // No candidate file was found, so there is nothing to back up.
    if (newest == 0) return false;
    if (names.empty()) return true;
    platform::FileStat archive;
    const std::string newestArchive = std::string(platform::kBackupsFolder) + "/" + names.front();
    // A newest archive that can't be looked at, or is no file, counts as no backup.
    if (platform::statPath(newestArchive.c_str(), &archive) != 0 || !archive.isFile) return true;
    const int32_t archiveTime = lowBits(archive.mtime);
    const int64_t age = static_cast<int64_t>(library::unixNow()) - archiveTime;
    // Both must hold: after 21 hours (75600 s) a backup is due only if a file changed since the
    // archive. At exactly 20 hours it isn't yet. An archive dated in the future has a negative age
    // and isn't due either.
    return age > backupInterval && newest > archiveTime;
}

// Uses local time to the minute, so two backups within one minute share a name. The fallback still
// matches listBackups and sorts below real dates.
std::string backupArchiveName(int32_t when) {
    const time_t moment = when;
    struct tm local = {};
    char name[64] = "";
    if (!localtime_r(&moment, &local) ||
        std::strftime(name, sizeof name, "quorvex-backup-%Y%m%d-%H%M.zip", &local) == 0) {
        return "quorvex-backup-00000000-0000.zip";
    }
    return name;
}

// With 10 collected, 2 skipped, 1 left out and 7 entries: "Backup failed for 3 of 10 files (2
// couldn't be read, 1 didn't fit in the archive); 7 backed up".
std::string backupMessage(const ZipSummary& summary, int collected, int foldersLeftOut) {
    const int missing = summary.skipped + summary.leftOut;
    std::string text;
    if (missing == 0) {
        text =
            "Backed up " + std::to_string(summary.entries) + " files (saves, states and settings)";
    } else {
        std::string reasons;
        if (summary.skipped > 0) reasons = std::to_string(summary.skipped) + " couldn't be read";
        if (summary.leftOut > 0) {
            if (!reasons.empty()) reasons += ", ";
            reasons += std::to_string(summary.leftOut) + " didn't fit in the archive";
        }
        text = "Backup failed for " + std::to_string(missing) + " of " + std::to_string(collected) +
               " files (" + reasons + ")";
        if (summary.entries > 0) text += "; " + std::to_string(summary.entries) + " backed up";
    }
    const std::string leftOut = platform::foldersLeftOutWords(foldersLeftOut);
    if (!leftOut.empty()) text += "; " + leftOut;
    return text;
}

// Called in run() once the set is gathered and counted, before anything is written. An empty
// function turns it off.
void setBackupWorkerHookForTest(std::function<void()> hook) {
    workerHook() = std::move(hook);
}

// Called at the head of backupDue, before archives or files are looked at.
void setBackupDueHookForTest(std::function<void()> hook) {
    dueHook() = std::move(hook);
}

}  // namespace tools
