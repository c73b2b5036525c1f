/*
 * Compares the synced folders with the provider's listing and moves files to bring the two into
 * step. runSync gets a token and the remote listing, walks the local folders, loads the state of
 * earlier runs and goes through the keys found on either side; decideSync picks the step and
 * SyncRun carries out the transfers. Files are matched by sync key, while paths keep their own
 * spelling. Afterwards the state, cloud.ini and, for a signed-in user, the account's saves index
 * are brought up to date, and syncSummary words the closing message.
 */
#include "online/cloud_sync.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "online/cloud.h"
#include "online/cloud_endpoints.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_walk.h"
#include "platform/folder_trees.h"
#include "platform/json_text.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace online {

// Each entry must begin with the six characters "sdmc:/", which the code below cuts off with
// substr(6) to get the part shared with the provider. Where entries overlap, localPathForRemote
// takes the first that matches.
const char* const cloudSyncedFolders[9] = {
    platform::kSavesFolder,
    platform::kStatesFolder,
    platform::kJournalFolder,
    platform::kRunnerSavesFolder,
    "sdmc:/tico/saves",
    platform::kRetroArchSavesFolder,
    platform::kRetroArchStatesFolder,
    platform::kStoreRetroArchSavesFolder,
    platform::kStoreRetroArchStatesFolder,
};
const char* const playRecordsPath = platform::kLibraryFile;
// Compared with syncKey's results, so it must be spelled in the form that syncKey gives.
const char* const playRecordsKey = "config/quorvex/library.tsv";

namespace {

const int64_t largestSyncedFile = 67108864;  // 64 MiB
const uint32_t savesIndexSeconds = 20;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Names the walk never sees: a remote file so named would come down again on every run, and a
// ".part" name is where downloads are written.
bool isSkippedName(const std::string& path) {
    return endsWith(path, ".part") || endsWith(path, ".tmp") || endsWith(path, ".conflict");
}

// Tabs split the fields; unlike a stream split, a tab at the end gives an empty last field
// (an empty revision).
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The sync state holds times in 32 bits, so a file's time must be cut the same way before the two
// are compared: 4294967301 (2^32 + 5) becomes 5.
int32_t lowBits(int64_t seconds) {
    return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

}  // namespace

// Turns a remote path into the place where a download may be written; an empty result means that
// the file is left alone. For "/tico/saves/GBA/a.sav" the prefix "tico/saves/" has 11 characters,
// the rest is "GBA/a.sav" and the result is "sdmc:/tico/saves/GBA/a.sav".
std::string localPathForRemote(const std::string& remotePath, bool signedIn) {
    if (remotePath.size() < 2 || remotePath[0] != '/') return "";
    const std::string rel = remotePath.substr(1);
    // As unsigned char, UTF-8 bytes from 0x80 up don't look negative and so aren't refused. Tabs
    // and newlines must be, as they separate the fields and lines of the sync state.
    for (unsigned char c : rel) {
        if (c < 0x20 || c == 0x7F || c == '\\') return "";
    }
    size_t begin = 0;
    // `<=` lets the loop see the empty part after a final slash: for "a/" the second round begins
    // at 2, the size, and the path is refused. A ".." part could lead out of the synced folder.
    while (begin <= rel.size()) {
        size_t slash = rel.find('/', begin);
        if (slash == std::string::npos) slash = rel.size();
        const std::string part = rel.substr(begin, slash - begin);
        if (part.empty() || part == "." || part == "..") return "";
        begin = slash + 1;
    }
    if (isSkippedName(rel)) return "";
    const std::string key = syncKey(rel);
    if (key == playRecordsKey) return signedIn ? "" : playRecordsPath;
    for (const char* folder : cloudSyncedFolders) {
        // Keys are matched, but the rest of the path is cut from `rel`, so the remote spelling
        // survives. This relies on syncKey keeping the length of its text.
        const std::string prefix = syncKey(std::string(folder).substr(6)) + "/";
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0) {
            return std::string(folder) + "/" + rel.substr(prefix.size());
        }
    }
    return "";
}

// Lists the local side by sync key; of two paths with the same key the later one stays. The play
// records join only when signed out, and drop out again at the stat below if there is no such
// file.
std::map<std::string, std::string> walkLocalFiles(bool signedIn, int* foldersLeftOut) {
    std::vector<std::string> paths;
    int leftOut = 0;
    for (const char* folder : cloudSyncedFolders) {
        leftOut += platform::listFilesRecursive(folder, paths);
    }
    if (foldersLeftOut) *foldersLeftOut = leftOut;
    if (!signedIn) paths.push_back(playRecordsPath);
    std::map<std::string, std::string> local;
    for (const std::string& path : paths) {
        if (isSkippedName(path)) continue;
        platform::FileStat status;
        if (platform::statPath(path.c_str(), &status) != 0 || !status.isFile ||
            status.size > largestSyncedFile) {
            continue;
        }
        local[syncKey(path.substr(6))] = path;
    }
    return local;
}

// A missing side is filled from the other whatever the state says, so deletions don't travel: a
// file deleted here comes back from the provider. With a state, only the side that changed moves;
// if both changed, or there is no state, the content decides.
SyncStep decideSync(const platform::FileStat* local, const RemoteFile* remote,
                    const SyncState* state, const std::function<std::string()>& localHash) {
    if (!local) return remote ? SyncStep::download : SyncStep::nothing;
    if (!remote) return SyncStep::upload;
    if (state) {
        // Any difference in time counts as a change, also an older time, so a restored backup is
        // noticed.
        const bool localChanged =
            state->size != local->size || state->mtime != lowBits(local->mtime);
        const bool remoteChanged = state->rev != remote->rev;
        if (!localChanged && !remoteChanged) return SyncStep::nothing;
        if (!remoteChanged) return SyncStep::upload;
        if (!localChanged) return SyncStep::download;
    }
    // Sizes come first, since the hash needs the file's content and is wanted only when they
    // match. Then the newer side wins: remote 1500 against local 1000 downloads, while a tie at
    // 1500 uploads.
    if (remote->size == local->size && localHash() == remote->hash) return SyncStep::sameContent;
    return remote->modified > lowBits(local->mtime) ? SyncStep::conflictDownload
                                                    : SyncStep::conflictUpload;
}

// Reads one file per line: key, size, time, revision. A line with fewer than four fields is
// dropped, and its file is then compared by content as if never synced. `unreadable` lets the
// caller keep a state file that it couldn't read.
StateMap readSyncState(const std::string& path, bool* unreadable) {
    StateMap state;
    // A line per synced file: some megabytes for the largest save folders.
    std::string text;
    const platform::StoredRead read = platform::readStoredText(path, text, 64 * 1024 * 1024);
    if (unreadable) *unreadable = read.found == platform::FileFound::unreadable;
    // A '\r' left at the end would become part of the revision, which then would not equal the
    // remote one.
    for (std::string line : platform::splitLines(text)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const std::vector<std::string> fields = tabFields(line);
        if (fields.size() < 4) continue;
        SyncState entry;
        entry.key = fields[0];
        entry.size = std::strtoll(fields[1].c_str(), nullptr, 10);
        entry.mtime = static_cast<int32_t>(std::strtol(fields[2].c_str(), nullptr, 10));
        entry.rev = fields[3];
        state[syncKey(fields[0])] = entry;
    }
    return state;
}

// Writes beside the real file and renames at the end, so a failure part-way leaves the last state
// in place.
bool writeSyncState(const std::string& path, const StateMap& state) {
    const std::string local = platform::mapPath(path);
    platform::makeFolderPath(local.substr(0, local.rfind('/')), 0755);
    const std::string part = path + ".part";
    FILE* file = platform::openNewFile(part.c_str(), "w", 0644);
    if (!file) return false;
    bool sound = true;
    for (const auto& [key, entry] : state) {
        if (std::fprintf(file, "%s\t%" PRId64 "\t%" PRId32 "\t%s\n", entry.key.c_str(), entry.size,
                         entry.mtime, entry.rev.c_str()) < 0) {
            sound = false;
        }
    }
    // Buffered text may be written out only at the close, so a full disk can show up here first.
    if (std::fclose(file) != 0) sound = false;
    if (!sound || platform::renamePath(part.c_str(), path.c_str()) != 0) {
        platform::removePath(part.c_str());
        return false;
    }
    return true;
}

// Lists key, size and time per file below a provider line, for example "tico/saves/a.sav", 512 and
// 1000 with tabs between. A key with a tab or newline would shift the fields, so it is skipped.
std::string savesIndex(CloudProvider provider, const StateMap& state) {
    std::string body = std::string("#provider\t") + providerName(provider) + "\n";
    for (const auto& [key, entry] : state) {
        if (entry.key.find('\t') != std::string::npos ||
            entry.key.find('\n') != std::string::npos) {
            continue;
        }
        body += entry.key + "\t" + std::to_string(entry.size) + "\t" + std::to_string(entry.mtime) +
                "\n";
    }
    return body;
}

// Puts failures first, then the counts, then the folders left out. `failed` includes the failed
// downloads: with failed 3 and downloadsFailed 1 the text begins "Cloud sync: 1 couldn't be
// downloaded: ", and "; 2 files failed" follows the reason.
std::string syncSummary(int32_t uploaded, int32_t downloaded, int32_t conflicts, int32_t failed,
                        const std::string& firstError, bool quiet, int foldersLeftOut,
                        int32_t downloadsFailed, const std::string& firstDownloadError) {
    std::string message;
    if (uploaded != 0 || downloaded != 0) {
        message = "Cloud saves: " + std::to_string(uploaded) + " uploaded, " +
                  std::to_string(downloaded) + " downloaded";
    }
    if (conflicts != 0) {
        message += (message.empty() ? "Cloud saves: " : ", ") + std::to_string(conflicts) +
                   " changed in two places (older copy kept as .conflict)";
    }
    if (failed != 0) {
        std::string failure = "Cloud sync: ";
        if (downloadsFailed != 0) {
            failure +=
                std::to_string(downloadsFailed) + " couldn't be downloaded: " + firstDownloadError;
        }
        const int32_t others = failed - downloadsFailed;
        if (others > 0) {
            if (downloadsFailed != 0) failure += "; ";
            failure += std::to_string(others) + " file" + (others == 1 ? "" : "s") + " failed (" +
                       firstError + ")";
        }
        if (!message.empty()) failure += ". " + message;
        message = failure;
    }
    if (message.empty() && !quiet) message = "Cloud saves are up to date";
    const std::string leftOut = platform::foldersLeftOutWords(foldersLeftOut);
    // Folders left out are only added to a message that exists; alone they don't break the silence
    // of a quiet run.
    if (!message.empty() && !leftOut.empty()) message += "; " + leftOut;
    return message;
}

// A failure up to the listing ends the run before a synced file or the state is touched. After
// that a failed transfer doesn't stop the loop, which goes on with the next key.
void Cloud::runSync() {
    // Read once, from account.ini itself: the account object may not have loaded yet, and a
    // sign-out during the run must not turn the play records into a remote-only file.
    const std::string accountToken = readAccountToken();
    const bool signedIn = !accountToken.empty();

    std::string error;
    if (!ensureAccessToken(error)) {
        finish("Cloud sync failed: " + error);
        return;
    }
    SyncRun run;
    run.provider = provider();
    run.cancel = &cancel;
    run.authHeader = "Authorization: Bearer " + snapshot().accessToken;
    error = run.listRemote();
    if (!error.empty() && run.listStatus == 401) {
        // The provider refused an access token that had not yet expired: refresh once, and
        // a refresh that fails says how to link again.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The token's expiry still lies ahead, so unless it is cleared ensureAccessToken would
            // keep it.
            link_.accessToken.clear();
        }
        if (!ensureAccessToken(error)) {
            finish("Cloud sync failed: " + error);
            return;
        }
        run.authHeader = "Authorization: Bearer " + snapshot().accessToken;
        // A listing that failed part-way may have left entries, which must not mix with the second
        // one.
        run.remote.clear();
        error = run.listRemote();
    }
    if (!error.empty()) {
        finish("Cloud sync failed: " + error);
        return;
    }

    int foldersLeftOut = 0;
    const std::map<std::string, std::string> local = walkLocalFiles(signedIn, &foldersLeftOut);
    bool stateUnreadable = false;
    run.state = readSyncState(platform::kCloudSyncStateFile, &stateUnreadable);
    std::set<std::string> keys;
    for (const auto& entry : local) keys.insert(entry.first);
    for (const auto& entry : run.remote) keys.insert(entry.first);

    int32_t conflicts = 0;
    bool playRecordsWritten = false;
    for (const std::string& key : keys) {
        if (cancel) break;
        // For a signed-in user the play records are left alone on both sides, also a remote copy
        // from an earlier signed-out run.
        if (signedIn && key == playRecordsKey) continue;
        const auto localEntry = local.find(key);
        const auto remoteEntry = run.remote.find(key);
        const auto stateEntry = run.state.find(key);
        const RemoteFile* remote = remoteEntry == run.remote.end() ? nullptr : &remoteEntry->second;
        const SyncState* state = stateEntry == run.state.end() ? nullptr : &stateEntry->second;

        if (localEntry == local.end()) {
            if (!remote) continue;
            const std::string target = localPathForRemote(remote->path, signedIn);
            // A file whose size the listing doesn't tell is still downloaded.
            if (target.empty() || (remote->hasSize && remote->size > largestSyncedFile)) continue;
            if (run.download(key, *remote, target, DownloadKind::replace) &&
                key == playRecordsKey) {
                playRecordsWritten = true;
            }
            continue;
        }
        const std::string& path = localEntry->second;
        // Taken afresh, because earlier transfers in this run take time and the decision needs the
        // file's present size and time.
        platform::FileStat status;
        // A file that vanished since the walk sits this run out; its state stays as it was.
        if (platform::statPath(path.c_str(), &status) != 0 || !status.isFile) continue;
        const SyncStep step = decideSync(&status, remote, state, [&] { return contentHash(path); });
        switch (step) {
            case SyncStep::nothing:
                break;
            case SyncStep::upload:
                run.upload(key, path);
                break;
            case SyncStep::download:
                if (run.download(key, *remote, path, DownloadKind::replace) &&
                    key == playRecordsKey) {
                    playRecordsWritten = true;
                }
                break;
            case SyncStep::sameContent:
                // Nothing moves, but recording the match lets the next run see no change and skip
                // the hash.
                recordSynced(run.state, key, path, remote->rev);
                break;
            case SyncStep::conflictDownload:
                // A conflict is told once its older copy is kept; a download that failed left
                // the local file as it was and is told as such.
                if (run.download(key, *remote, path, DownloadKind::replaceKeepingLocal)) {
                    ++conflicts;
                    if (key == playRecordsKey) playRecordsWritten = true;
                }
                break;
            case SyncStep::conflictUpload:
                // The remote copy comes down beside the local file before the upload replaces
                // it, so both versions survive; without it the upload waits for the next run.
                if (run.download(key, *remote, path, DownloadKind::conflictCopy)) {
                    ++conflicts;
                    run.upload(key, path);
                }
                break;
        }
    }

    // Written also after a cancel, so that finished transfers are remembered. An old state that
    // couldn't be read stays, since the new one lacks its entries.
    if (!stateUnreadable) writeSyncState(platform::kCloudSyncStateFile, run.state);
    // Before save(), which writes this time to cloud.ini.
    if (!cancel && run.failed == 0) setLastSync(static_cast<int32_t>(now()));
    save();
    if (!cancel && signedIn) {
        const std::string body = savesIndex(run.provider, run.state);
        // The answer is ignored: the files are already in step, and the next signed-in run sends
        // the whole index again.
        cloudRequest(
            siteBase() + "/api/account/saves",
            {"Content-Type: text/tab-separated-values", "Authorization: Bearer " + accountToken},
            &body, savesIndexSeconds, "", &cancel);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before finish(), because the UI reads it once the job has ended.
        libraryDownloaded_ = playRecordsWritten;
    }
    finish(syncSummary(run.uploaded, run.downloaded, conflicts, run.failed, run.firstError, quiet_,
                       foldersLeftOut, run.downloadsFailed, run.firstDownloadError));
}

}  // namespace online
