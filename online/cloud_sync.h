#pragma once
// The rules of a sync run: which files take part, what each file's three views (local, remote,
// the state after the last sync) decide, the state file and the summary message.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/cloud_transfers.h"
#include "platform/file_shims.h"

namespace online {

// The folders whose files sync, in walking order (sdmc:/ paths in their own letter case).
extern const char* const cloudSyncedFolders[9];
// Synced as a whole file only while signed out of the Quorvex account, whose sync carries the
// play records otherwise.
extern const char* const playRecordsPath;  // "sdmc:/config/quorvex/library.tsv"
extern const char* const playRecordsKey;   // "config/quorvex/library.tsv"

// The local sdmc:/ path where a listed remote file ("/" + rel) may be written, or "" when it may
// not: only below a synced folder (that folder in its local spelling, the rest as listed), or
// the play records while signed out; never a name with an empty, "." or ".." part, a backslash
// or a control character, never one the walk skips (".part", ".tmp", ".conflict").
std::string localPathForRemote(const std::string& remotePath, bool signedIn);

// The local files of a run by sync key, from the synced folders and, while signed out, the
// play records: regular files of at most 64 MiB that aren't ".part", ".tmp" or ".conflict".
// `foldersLeftOut`, when given, gets how many folders lay too deep to be walked.
std::map<std::string, std::string> walkLocalFiles(bool signedIn, int* foldersLeftOut = nullptr);

// What one key of a run does.
enum class SyncStep {
    nothing,           // unchanged on both sides, or the remote file may not be written here
    upload,            // only the local side changed, or only it exists
    download,          // only the remote side changed, or only it exists
    sameContent,       // both sides hold the same bytes: recorded, nothing moves
    conflictDownload,  // changed in two places, the remote newer: the local copy is kept aside
    conflictUpload,    // changed in two places, the local newer: the remote copy is kept aside
};

// The decision for one key. local: the local file's status, null when there is none; remote and
// state likewise. localHash gives the local file's content hash when a conflict needs it.
SyncStep decideSync(const platform::FileStat* local, const RemoteFile* remote,
                    const SyncState* state, const std::function<std::string()>& localHash);

// cloud-sync.tsv: key, size, mtime and rev per line, tab-separated, in key order. `unreadable`
// (when given) is set when the file is there but can't be read (not a plain file, beyond its
// bound, its permissions): the sync then leaves it as it is.
StateMap readSyncState(const std::string& path, bool* unreadable = nullptr);
// Through "<path>.part" and a rename; false (the old file kept) when it can't be written.
bool writeSyncState(const std::string& path, const StateMap& state);
// The saves index for the account service: "#provider\t<name>\n", then key, size and mtime.
std::string savesIndex(CloudProvider provider, const StateMap& state);

// The summary of a run's counters; empty only for a quiet run with nothing to report. Folders
// too deep to be walked are named after it ("; 1 folder more than 64 levels deep was left
// out"), so that a run is not told as whole. `failed` counts every failure, the downloads
// among them (`downloadsFailed`) too, which are told apart by their own first reason: "Cloud
// sync: 1 couldn't be downloaded: download incomplete"; conflicts count only those whose older
// copy was kept.
std::string syncSummary(int32_t uploaded, int32_t downloaded, int32_t conflicts, int32_t failed,
                        const std::string& firstError, bool quiet, int foldersLeftOut = 0,
                        int32_t downloadsFailed = 0, const std::string& firstDownloadError = "");

}  // namespace online
