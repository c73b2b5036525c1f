#pragma once
// What a sync run says to Dropbox and Google Drive: the remote listing, one download, one
// upload, and the record of a file as synced. A local file "sdmc:/" + rel is "/" + rel in
// Dropbox's app folder, and one file named rel (slashes included) in Drive's appDataFolder.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "online/cloud.h"
#include "platform/file_shims.h"

namespace online {

// One remote file as listed.
struct RemoteFile {
    std::string path;      // "/" + rel: Drive's "name" after a '/', Dropbox's "path_display"
    std::string rev;       // Drive's "version", Dropbox's "rev"
    std::string hash;      // the content hash: Drive's "lh" app property, Dropbox's "content_hash"
    std::string id;        // Drive's file id; empty for Dropbox
    int32_t modified = 0;  // Unix seconds
    int64_t size = 0;
    bool hasSize = false;
};

// A file's state after its last transfer or comparison: one line of cloud-sync.tsv.
struct SyncState {
    std::string key;  // rel of the local file in its own letter case
    int64_t size = 0;
    int32_t mtime = 0;  // low 32 bits of the local modification time
    std::string rev;    // the remote revision the local file then matched
};

using RemoteMap = std::map<std::string, RemoteFile>;
using StateMap = std::map<std::string, SyncState>;

// How a download places the remote file.
enum class DownloadKind {
    replace,              // over the local file
    replaceKeepingLocal,  // over the local file, which is kept as "<file>.conflict"
    conflictCopy,         // as "<file>.conflict" beside the local file, which stays
};

// The context of one sync run.
struct SyncRun {
    CloudProvider provider = CloudProvider::dropbox;
    std::string authHeader;  // "Authorization: Bearer " + access token
    const std::atomic<bool>* cancel = nullptr;
    RemoteMap remote;
    StateMap state;
    int32_t uploaded = 0;
    int32_t downloaded = 0;
    int32_t failed = 0;      // every transfer that failed, downloads included
    std::string firstError;  // the first reason of a failure that isn't a download's
    // Downloads that failed (the request, a file cut short or altered, one that couldn't be
    // written or put in place), counted in `failed` too, and the first one's reason.
    int32_t downloadsFailed = 0;
    std::string firstDownloadError;
    int32_t listStatus = 0;  // the HTTP status of the last listing request

    bool cancelled() const { return cancel && *cancel; }
    void fail(const std::string& reason);
    void failDownload(const std::string& reason);
    // Fills `remote`; empty, or the error text of a listing request that failed or of a listing
    // of more than 100,000 files. A listing cut short by the cancel flag or the limit of 200
    // requests counts as complete.
    std::string listRemote();
    // True when the file now lies at its place (counted in `downloaded` unless a conflict copy),
    // and for replaceKeepingLocal the local file as "<file>.conflict"; else the local file is as
    // it was and the failure is counted in `downloadsFailed`.
    bool download(const std::string& key, const RemoteFile& file, const std::string& localPath,
                  DownloadKind kind);
    bool upload(const std::string& key, const std::string& localPath);
};

// Six numbers year-month-dayThour:minute:second as UTC Unix seconds; 0 without all six.
int32_t parseIsoTime(const std::string& text);
// Dropbox's content hash of a file: SHA-256 over the SHA-256 digests of its 4 MiB blocks, as
// 64 lower-case hex digits; empty when the file can't be read.
std::string contentHash(const std::string& path);
// The sync key of a rel path: A-Z lower-cased.
std::string syncKey(const std::string& rel);
// Records localPath as matching `rev`, with the size and time of `taken` (the file as it was
// read for an upload) or, without it, as it is now.
void recordSynced(StateMap& state, const std::string& key, const std::string& localPath,
                  const std::string& rev, const platform::FileStat* taken = nullptr);

extern const char* const driveBoundary;  // "quorvex-cloud-boundary-7f3a"

}  // namespace online
