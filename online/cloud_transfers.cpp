/*
 * Lists, downloads and uploads the files of a sync run at Dropbox or Google Drive, and records
 * each finished transfer. listRemote fills the run's remote map from paged JSON replies, keyed by
 * the lower-cased path; download and upload then move one file per call and enter it in the state
 * map through recordSynced. A Drive upload looks up the file's id in the remote map, so the
 * listing has to come first, or a name already stored there would be created a second time.
 * Downloads go to a ".part" file that takes its final name after its length and hash checks.
 */
#include "online/cloud_transfers.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "online/byte_text.h"
#include "online/cloud_endpoints.h"
#include "online/request_failure_words.h"
#include "online/sha256.h"
#include "online/web_request.h"
#include "platform/file_error_words.h"
#include "platform/folder_trees.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/path_mapping.h"

namespace online {

const char* const driveBoundary = "quorvex-cloud-boundary-7f3a";

namespace {

// Bounds the requests of one listing, should the server keep handing out further pages. With 1000
// files to a Drive page, 200 requests could reach 200,000 files, so mostListedFiles stops a
// listing of full pages earlier.
const int listingBudget = 200;
// Far more saves and states than any device keeps; a listing past it is no real one, and
// holding it would take the memory of the whole program.
const size_t mostListedFiles = 100000;
const char* const listingTooLong = "the cloud folder lists too many files";
const uint32_t listingSeconds = 60;
// A file of the full 64 MiB needs about 112 kB per second to get through in this time.
const uint32_t transferSeconds = 600;
const int64_t largestTransfer = 67108864;  // 64 MiB: no larger file is ever synced
// Part of the hash format, not a buffer size to tune: another value would give larger files
// another hash, and their downloads would fail the comparison.
const size_t hashBlock = 4194304;          // 4 MiB, Dropbox's block size
// The fields parameter has to name whatever addDriveFiles reads, since Drive leaves the rest out
// of its reply. Without nextPageToken in it the listing would end after the first page.
const char* const driveListing =
    "/drive/v3/files?spaces=appDataFolder&pageSize=1000&fields=nextPageToken,files(id,name,"
    "version,modifiedTime,size,appProperties)";

// Empty text or text without a number gives 0, so a caller that must tell a missing size from an
// empty file tests the text itself.
int64_t decimal64(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Cuts the six characters of "sdmc:/" without checking them: "sdmc:/config/a.bin" gives
// "config/a.bin", and a path of six characters or fewer gives "".
std::string relOf(const std::string& localPath) {
    return localPath.size() > 6 ? localPath.substr(6) : std::string();
}

// Why a download couldn't be written: a refused write (a full disk, a read-only folder, a
// permission) by its cause, which holds for every file of the folder, anything else by the file.
std::string writeFailure(const std::string& rel, int error) {
    if (platform::isRefusedWrite(error)) {
        return platform::fileErrorWords(error, rel);
    }
    return "couldn't write " + rel;
}

// The path is mapped first and split afterwards, so the folder made is the one on the real file
// system. The result isn't looked at: a folder that couldn't be made shows when the file in it is
// opened.
void makeParentFolders(const std::string& path) {
    const std::string local = platform::mapPath(path);
    const size_t slash = local.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        platform::makeFolderPath(local.substr(0, slash), 0755);
    }
}

// The [begin, end) spans of the top-level objects of the array that follows "files".
std::vector<std::pair<size_t, size_t>> driveObjects(const std::string& reply) {
    std::vector<std::pair<size_t, size_t>> objects;
    const size_t files = reply.find("\"files\"");
    if (files == std::string::npos) return objects;
    const size_t open = reply.find('[', files);
    if (open == std::string::npos) return objects;
    // Counts braces, so that a nested object such as appProperties doesn't end the span:
    // {"id":"1","appProperties":{"lh":"x"}} goes to depth 2 and back, and gives one span.
    int depth = 0;
    size_t start = 0;
    bool inString = false;
    for (size_t i = open + 1; i < reply.size(); ++i) {
        const char c = reply[i];
        if (inString) {
            // Skips the escaped character, so that \" inside a file name doesn't end the string
            // and let the name's braces be counted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth++ == 0) start = i;
        } else if (c == '}') {
            if (depth > 0 && --depth == 0) objects.emplace_back(start, i + 1);
        } else if (c == ']' && depth == 0) {
            // A ']' outside the objects closes the files array; whatever the reply holds after it
            // isn't a file.
            break;
        }
    }
    return objects;
}

void addDriveFiles(const std::string& reply, RemoteMap& remote) {
    // Each lookup is held to the span of one object, so a member missing from one file isn't
    // filled from the next.
    for (const auto& [begin, end] : driveObjects(reply)) {
        const std::string name = platform::jsonValue(reply, "name", begin, end);
        if (name.empty()) continue;
        RemoteFile file;
        file.path = "/" + name;
        file.rev = platform::jsonValue(reply, "version", begin, end);
        file.hash = platform::jsonValue(reply, "lh", begin, end);
        file.id = platform::jsonValue(reply, "id", begin, end);
        file.modified = parseIsoTime(platform::jsonValue(reply, "modifiedTime", begin, end));
        const std::string size = platform::jsonValue(reply, "size", begin, end);
        file.size = decimal64(size);
        // Keeps a listed size of 0 apart from no listed size, because download compares sizes only
        // when there was one.
        file.hasSize = !size.empty();
        const std::string key = syncKey(name);
        const auto found = remote.find(key);
        // Names that differ only in letter case meet under one key: the later change wins,
        // and on a tie the file listed first stays.
        if (found == remote.end()) {
            remote.emplace(key, file);
        } else if (file.modified > found->second.modified) {
            found->second = file;
        }
    }
}

void addDropboxFiles(const std::string& reply, RemoteMap& remote) {
    const std::string tag = "\".tag\"";
    // Cuts the reply at each ".tag": an entry reaches from its own tag to the next one, so its
    // members are expected after the tag.
    for (size_t at = reply.find(tag); at != std::string::npos;) {
        const size_t next = reply.find(tag, at + tag.size());
        // For the last entry `next` is npos, and substr then takes the rest of the reply.
        const std::string entry = reply.substr(at, next == std::string::npos ? next : next - at);
        at = next;
        // Dropbox lists folders and deleted names too, and neither has content to sync.
        if (platform::jsonValue(entry, ".tag") != "file") continue;
        RemoteFile file;
        file.path = platform::jsonValue(entry, "path_display");
        if (file.path.size() <= 1) continue;
        file.rev = platform::jsonValue(entry, "rev");
        file.hash = platform::jsonValue(entry, "content_hash");
        file.modified = parseIsoTime(platform::jsonValue(entry, "server_modified"));
        file.size = decimal64(platform::jsonValue(entry, "size"));
        file.hasSize = true;
        // A later entry under the same key replaces the earlier one, with no comparison of times
        // as on the Drive side.
        remote[syncKey(file.path.substr(1))] = file;
    }
}

}  // namespace

int32_t parseIsoTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Whatever follows the seconds is ignored: "2024-03-01T00:00:00.123Z" reads as midnight sharp.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6) {
        return 0;
    }
    // Days from the civil date (proleptic Gregorian), with March as the first month.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    // An era is 400 years, or 146097 days. The 399 taken from a negative year makes the division
    // round down instead of towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Counting from March puts the leap day last, so no month's offset depends on it: 1 March is
    // (0 + 2) / 5 + 1 - 1 = day 0, and 1 January is (1530 + 2) / 5 + 1 - 1 = day 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day number of 1970-01-01 in this count: that date has era 4, year 369 and day
    // 306, so 4 * 146097 + 135080 - 719468 = 0.
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return static_cast<int32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

std::string contentHash(const std::string& path) {
    // A save swapped for a FIFO would hold the sync in the open, and a device never end.
    FILE* file = platform::openRegularFile(path.c_str());
    if (!file) return "";
    std::vector<uint8_t> block(hashBlock);
    Sha256 whole;
    size_t got = 0;
    // Each block's digest goes into the outer hash, not the block itself: a file of 10 MiB has
    // blocks of 4, 4 and 2 MiB, and the outer hash runs over 96 bytes. An empty file adds nothing
    // and gets the SHA-256 of no bytes.
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        uint8_t digest[32];
        sha256(block.data(), got, digest);
        whole.add(digest, sizeof digest);
        if (got < block.size()) break;
    }
    // A short read ends the loop both at the end of the file and on an error. The stream has to be
    // asked before it is closed, or half a file would pass with a valid-looking hash.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) return "";
    const std::array<uint8_t, 32> digest = whole.finish();
    return lowerHex(digest.data(), digest.size());
}

std::string syncKey(const std::string& rel) {
    // Bytes outside A-Z stay as they are, whatever the locale, so accented letters that differ in
    // case make different keys. "Config/Save.BIN" becomes "config/save.bin".
    std::string key = rel;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

void recordSynced(StateMap& state, const std::string& key, const std::string& localPath,
                  const std::string& rev, const platform::FileStat* taken) {
    SyncState entry;
    // The entry keeps the local spelling, while the map is ordered by the lower-cased key.
    entry.key = relOf(localPath);
    platform::FileStat status;
    if (taken) {
        status = *taken;
    } else if (platform::statPath(localPath.c_str(), &status) != 0) {
        status = platform::FileStat();
    }
    // Without a regular file the size and time stay 0, and the entry is still stored with its
    // revision.
    if (status.isFile) {
        entry.size = status.size;
        // Keeps the low 32 bits, so 2147483648 is stored as -2147483648. A comparison with the
        // entry has to narrow the file's time in the same way.
        entry.mtime = static_cast<int32_t>(static_cast<uint32_t>(status.mtime));
    }
    entry.rev = rev;
    state[key] = entry;
}

void SyncRun::fail(const std::string& reason) {
    ++failed;
    // Later reasons are counted but not kept.
    if (firstError.empty()) firstError = reason;
}

void SyncRun::failDownload(const std::string& reason) {
    // Raises both counters, so failed - downloadsFailed gives the other failures, and leaves
    // firstError to those.
    ++failed;
    ++downloadsFailed;
    if (firstDownloadError.empty()) firstDownloadError = reason;
}

std::string SyncRun::listRemote() {
    if (provider == CloudProvider::googleDrive) {
        std::string pageToken;
        for (int budget = listingBudget; budget > 0 && !cancelled(); --budget) {
            std::string address = cloudBase(CloudHost::googleApi) + driveListing;
            // The token is opaque text and may hold characters that mean something in a query,
            // hence the escaping.
            if (!pageToken.empty()) address += "&pageToken=" + urlEscape(pageToken);
            const HttpResult reply =
                cloudRequest(address, {authHeader}, nullptr, listingSeconds, "", cancel);
            // Set before the error check, so that the caller can see the status behind a returned
            // error text.
            listStatus = reply.status;
            if (!reply.error.empty()) return requestFailureWords(reply);
            addDriveFiles(reply.body, remote);
            // Tested after each page, so the map can pass the limit by at most what one page adds.
            if (remote.size() > mostListedFiles) return listingTooLong;
            pageToken = platform::jsonValue(reply.body, "nextPageToken");
            if (pageToken.empty()) break;
        }
        return "";
    }
    std::string address = cloudBase(CloudHost::dropboxApi) + "/2/files/list_folder";
    // The empty path is the root of the app folder; "recursive" brings in the files of its
    // subfolders.
    std::string body = "{\"path\":\"\",\"recursive\":true,\"limit\":2000}";
    for (int budget = listingBudget; budget > 0 && !cancelled(); --budget) {
        const HttpResult reply =
            cloudRequest(address, {authHeader, "Content-Type: application/json"}, &body,
                         listingSeconds, "", cancel);
        listStatus = reply.status;
        if (!reply.error.empty()) return requestFailureWords(reply);
        addDropboxFiles(reply.body, remote);
        if (remote.size() > mostListedFiles) return listingTooLong;
        if (platform::jsonValue(reply.body, "has_more") != "true") break;
        // Further pages go to another address and send the cursor alone, which stands for the path
        // and options of the first request.
        body =
            "{\"cursor\":" + platform::jsonQuote(platform::jsonValue(reply.body, "cursor")) + "}";
        address = cloudBase(CloudHost::dropboxApi) + "/2/files/list_folder/continue";
    }
    return "";
}

bool SyncRun::download(const std::string& key, const RemoteFile& file, const std::string& localPath,
                       DownloadKind kind) {
    // Refused before a folder or file is made for it.
    if (file.path.find("/..") != std::string::npos || file.path.find('\\') != std::string::npos) {
        return false;
    }
    const std::string rel = relOf(localPath);
    const std::string conflictPath = localPath + ".conflict";
    // For "a.sav" a conflict copy is written to "a.sav.conflict.part", the other kinds to
    // "a.sav.part". The part file lies in the target's own folder, so the last rename stays within
    // one file system.
    const std::string target = kind == DownloadKind::conflictCopy ? conflictPath : localPath;
    const std::string part = target + ".part";
    makeParentFolders(target);
    FILE* out = platform::openNewFile(part.c_str(), "wb", 0644);
    if (!out) {
        failDownload(writeFailure(rel, errno));
        return false;
    }
    HttpRequest request;
    if (provider == CloudProvider::googleDrive) {
        // Drive finds a file by its id, Dropbox by the path in a JSON header.
        request.url = cloudBase(CloudHost::googleApi) + "/drive/v3/files/" + file.id + "?alt=media";
        request.headers = {authHeader};
    } else {
        request.url = cloudBase(CloudHost::dropboxContent) + "/2/files/download";
        request.headers = {authHeader,
                           "Dropbox-API-Arg: {\"path\":" + platform::jsonQuote(file.path) + "}"};
    }
    // Written here rather than through answerFile, so that a refused write keeps its cause.
    int writeError = 0;
    // Uses `out` and writeError by reference, so both have to outlive httpRequest. EIO stands in
    // where errno is 0, because a writeError of 0 means that nothing went wrong.
    request.answerSink = [&](const char* bytes, size_t length) {
        if (std::fwrite(bytes, 1, length, out) == length) return true;
        writeError = errno != 0 ? errno : EIO;
        return false;
    };
    request.answerLimit = largestTransfer;
    request.totalSeconds = transferSeconds;
    request.stop = cancel;
    const HttpResult reply = httpRequest(request);
    const bool closed = std::fclose(out) == 0;
    // The last bytes reach the disk only as the file closes.
    if (!closed && writeError == 0) writeError = errno != 0 ? errno : EIO;
    // Measured after the close, since bytes still in the stream's buffer would be missing from the
    // size.
    platform::FileStat status;
    const bool isFile = platform::statPath(part.c_str(), &status) == 0 && status.isFile;
    const int64_t got = isFile ? status.size : 0;

    // Every download is measured: against the announced length, and against the listed size
    // whenever the listing gave one, so a file cut short never takes the place of a whole one.
    std::string reason =
        writeError != 0 ? writeFailure(rel, writeError) : requestFailureWords(reply);
    bool complete = reason.empty() && closed && isFile;
    // A negative contentLength means that the server announced none, and the test is left out.
    // With 1000 announced and 600 received, the download counts as incomplete.
    if (complete && reply.contentLength >= 0) {
        complete = got == reply.contentLength && reply.downloaded == reply.contentLength;
    }
    if (complete && file.hasSize) complete = got == file.size;
    // Comes last because it reads the whole file again. A file listed without a hash, such as a
    // Drive file lacking "lh", is judged by its sizes alone.
    if (complete && !file.hash.empty() && contentHash(part) != file.hash) {
        complete = false;
        reason = "download didn't match its content hash";
    }
    if (!complete) {
        platform::logLine("cloud: download of %s failed: %s (got %" PRId64
                          " bytes, server said %" PRId64 ", list said %" PRId64 ")",
                          localPath.c_str(), reason.empty() ? "incomplete" : reason.c_str(), got,
                          reply.contentLength, file.size);
        platform::removePath(part.c_str());
        failDownload(reason.empty() ? "download incomplete" : reason);
        return false;
    }
    // The local file is moved aside only now that the new one has passed its checks. ENOENT is no
    // failure: with no local file there is nothing to keep.
    if (kind == DownloadKind::replaceKeepingLocal &&
        platform::renamePath(localPath.c_str(), conflictPath.c_str()) != 0 && errno != ENOENT) {
        // The local copy couldn't be set aside: it stays in place, and the remote one waits.
        const int error = errno;
        // The cause was saved before this call, which may change errno.
        platform::removePath(part.c_str());
        failDownload(
            "couldn't keep " + rel + " as .conflict: " +
            platform::fileErrorWords(error, conflictPath.substr(conflictPath.rfind('/') + 1)));
        return false;
    }
    // rename() replaces the target in one step: there is never a moment without the file.
    if (platform::renamePath(part.c_str(), target.c_str()) != 0) {
        platform::removePath(part.c_str());
        failDownload("couldn't save " + relOf(target));
        return false;
    }
    // Neither recorded nor counted: the state describes the file under its own name, and that one
    // hasn't changed.
    if (kind == DownloadKind::conflictCopy) return true;
    recordSynced(state, key, localPath, file.rev);
    ++downloaded;
    return true;
}

bool SyncRun::upload(const std::string& key, const std::string& localPath) {
    platform::FileStat taken;
    // A file that has gone since it was chosen, or is no longer a regular one, is passed over
    // without being counted as failed.
    if (platform::statPath(localPath.c_str(), &taken) != 0 || !taken.isFile) return false;
    const std::string rel = relOf(localPath);
    FILE* in = platform::openRegularFile(localPath.c_str());
    if (!in) {
        fail("couldn't read " + rel);
        return false;
    }
    HttpResult reply;
    std::string rev;
    if (provider == CloudProvider::dropbox) {
        HttpRequest request;
        request.url = cloudBase(CloudHost::dropboxContent) + "/2/files/upload";
        // "overwrite" without "autorename" replaces the file under this path instead of storing a
        // renamed copy beside it.
        request.headers = {authHeader,
                           "Dropbox-API-Arg: {\"path\":" + platform::jsonQuote("/" + rel) +
                               ",\"mode\":\"overwrite\",\"autorename\":false,\"mute\":true}",
                           "Content-Type: application/octet-stream"};
        // Sent straight from the open file, which therefore stays open until httpRequest returns.
        request.bodyFile = in;
        request.bodyFileSize = taken.size;
        request.totalSeconds = transferSeconds;
        request.answerLimit = jsonReplyLimit;
        request.stop = cancel;
        reply = httpRequest(request);
        std::fclose(in);
        rev = platform::jsonValue(reply.body, "rev");
    } else {
        // Drive's multipart body is built as one string, so the whole file is held in memory, and
        // once more inside the body.
        std::string bytes(static_cast<size_t>(taken.size), '\0');
        const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        // Catches a file that has shrunk since its status was taken, as well as a read error.
        if (got != bytes.size()) {
            fail("couldn't read " + rel);
            return false;
        }
        const auto listed = remote.find(key);
        // Stores the content hash as "lh", which addDriveFiles reads back, so that a later
        // download from Drive can be checked like one from Dropbox.
        std::string metadata = "{\"appProperties\":{\"lh\":\"" + contentHash(localPath) + "\"}";
        // Name and parent are sent only for a new file. An update keeps both, and Drive doesn't
        // take parents in its body.
        if (listed == remote.end()) {
            metadata +=
                ",\"name\":" + platform::jsonQuote(rel) + ",\"parents\":[\"appDataFolder\"]";
        }
        metadata += "}";
        const std::string boundary = driveBoundary;
        // The JSON part has to precede the file's bytes. The line break before each boundary
        // belongs to the boundary, not to the content.
        const std::string body =
            "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
            metadata + "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n" +
            bytes + "\r\n--" + boundary + "--\r\n";
        const std::vector<std::string> headers = {
            authHeader, "Content-Type: multipart/related; boundary=" + boundary};
        const std::string api = cloudBase(CloudHost::googleApi);
        if (listed == remote.end()) {
            reply =
                cloudRequest(api + "/upload/drive/v3/files?uploadType=multipart&fields=id,version",
                             headers, &body, transferSeconds, "", cancel);
        } else {
            // PATCH on the listed id gives the existing file new content; the POST above would add
            // a second file of the same name.
            reply = cloudRequest(api + "/upload/drive/v3/files/" + listed->second.id +
                                     "?uploadType=multipart&fields=id,version",
                                 headers, &body, transferSeconds, "PATCH", cancel);
        }
        rev = platform::jsonValue(reply.body, "version");
    }
    if (!reply.error.empty()) {
        fail(requestFailureWords(reply));
        return false;
    }
    // The size and time as the file was read: a save written during the upload stays changed.
    recordSynced(state, key, localPath, rev, &taken);
    ++uploaded;
    return true;
}

}  // namespace online
