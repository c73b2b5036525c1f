/*
 * Runs local HTTPS servers that answer as two cloud stores and a website would. A request arrives
 * on a server thread; the fake checks its token and shape, works on maps in memory under its mutex
 * and replies with JSON or file bytes. Tests call the public methods from their own thread to
 * place files, end tokens, choose faults or read what arrived. CloudSiteFake gets its Dropbox
 * codes and Google access tokens from the other two by reference, so both must outlive it.
 * Malformed calls mostly get an error status, which makes a client's mistake visible.
 */
#pragma once
// Stand-ins for Dropbox, Google (OAuth and Drive) and the web service's cloud endpoints on
// 127.0.0.1 over HTTPS, each keeping its files and tokens in memory so that a test can read and
// change the remote side. Content hashes are computed here with OpenSSL, apart from the client.
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/json_text.h"
#include "tests/support/local_https.h"

namespace webtest {

inline std::string sha256Bytes(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // The result is 32 raw bytes, not hex. The length is passed along because a digest may contain
    // zero bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Read as unsigned char, since a negative char would index in front of the digits. The byte
    // 0xAF gives "af".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Dropbox's content hash: SHA-256 over the SHA-256 of every 4 MiB block.
inline std::string dropboxContentHash(const std::string& bytes) {
    const size_t block = 4194304;
    std::string digests;
    // The last block may be shorter. A file of 5 MiB gives two digests, so the outer hash runs
    // over 64 bytes; an empty file gives no block, and the outer hash is that of empty input.
    for (size_t at = 0; at < bytes.size(); at += block)
        digests += sha256Bytes(bytes.substr(at, block));
    return hexOf(sha256Bytes(digests));
}

// RFC 4648 base64url without padding, for the PKCE check.
inline std::string base64UrlOf(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    size_t i = 0;
    // Three bytes make 24 bits, read as four groups of 6 from the top: "Man" becomes "TWFu". The
    // casts to unsigned char keep bytes from 0x80 up from spreading their sign over the other
    // bits.
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) text += alphabet[(v >> s) & 63];
    }
    // One byte left over gives two characters and two bytes give three, the missing bits being
    // zero: "M" becomes "TQ" and "Ma" becomes "TWE". A SHA-256 digest of 32 bytes therefore always
    // gives 43 characters.
    if (bytes.size() - i == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        text += alphabet[(v >> 6) & 63];
    }
    return text;
}

// Gives UTC, whatever time zone the machine uses: 1700000000 becomes "2023-11-14T22:13:20Z".
// GoogleFake::fileJson() relies on the first 19 characters being the time without its Z.
inline std::string isoTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts;
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Changes the ASCII letters alone, so the bytes of UTF-8 characters stay as they are and the
// result doesn't depend on the locale. DropboxFake uses it for the keys of its file map.
inline std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

inline httplib::Params formOf(const std::string& body) {
    httplib::Params params;
    // This parser belongs to the internal part of cpp-httplib, so an update of the library may
    // move or change it.
    httplib::detail::parse_query_text(body, params);
    return params;
}

// A missing key and an empty value look the same to the caller. That is enough here, because the
// checks compare with texts that aren't empty or look the value up among issued tokens.
inline std::string formValue(const httplib::Params& params, const std::string& key) {
    const auto found = params.find(key);
    return found == params.end() ? std::string() : found->second;
}

// The seven characters cut off are "Bearer " with its blank. Another scheme or no header gives an
// empty text, which matches none of the access tokens the fakes hand out.
inline std::string bearerOf(const httplib::Request& request) {
    const std::string value = request.get_header_value("Authorization");
    return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : std::string();
}

inline void jsonReply(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
}

// How a download answers.
enum class DownloadFault {
    none,
    shortAnnounced,  // announces the whole length, sends one byte less and closes
    shortChunked,    // no announced length, one byte less than listed
    wrongBytes,      // the right length, one byte changed
};

// One file of a remote store.
struct FakeFile {
    std::string path;  // as displayed ("/config/quorvex/saves/a.srm"), or Drive's name
    std::string bytes;
    // A new text on every write, by which a client can tell that the file changed. DropboxFake
    // builds it with letters, GoogleFake as a plain number sent as the version.
    std::string rev;
    // Seconds since 1970 in UTC. Passing 0 to put() means the fake's current time, so no file can
    // be placed with the time 0.
    int64_t modified = 0;
    std::string hash;  // Dropbox: the content hash; Drive: the "lh" app property
    std::string id;    // Drive only
};

// Replies with `bytes` the way `fault` says.
inline void sendBytes(httplib::Response& response, const std::string& bytes, DownloadFault fault) {
    // An empty file has no byte to change or to leave out, and size() - 1 would wrap around, so
    // it's sent whole under any fault.
    if (fault == DownloadFault::none || bytes.empty()) {
        response.set_content(bytes, "application/octet-stream");
    } else if (fault == DownloadFault::wrongBytes) {
        std::string changed = bytes;
        // Flipping the lowest bit is sure to give a different byte, while the length stays right.
        // A check of the size passes and a check of the hash has to notice.
        changed[0] = static_cast<char>(changed[0] ^ 1);
        response.set_content(changed, "application/octet-stream");
    } else if (fault == DownloadFault::shortAnnounced) {
        const std::string cut = bytes.substr(0, bytes.size() - 1);
        // The library calls the provider again until the announced length is reached. For a file
        // of 10 bytes the first call sends 9; the next one comes with offset 9, finds nothing left
        // and returns false. The lambda holds its own copy because it runs after this function has
        // returned.
        response.set_content_provider(
            bytes.size(), "application/octet-stream",
            [cut](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset < cut.size()) {
                    sink.write(cut.data() + offset, cut.size() - offset);
                    return true;
                }
                return false;  // ends the connection before the announced length
            });
    } else {
        const std::string cut = bytes.substr(0, bytes.size() - 1);
        response.set_chunked_content_provider(
            "application/octet-stream", [cut](size_t offset, httplib::DataSink& sink) {
                if (offset < cut.size()) {
                    sink.write(cut.data() + offset, cut.size() - offset);
                } else {
                    // Ends the chunked body in the regular way, so the transfer looks complete to
                    // the HTTP layer. The missing byte shows only when the client compares with
                    // the listed size or hash.
                    sink.done();
                }
                return true;
            });
    }
}

// Holds the listings of a sync run while closed, so that a test can act while a run waits on
// the remote side. Open at first; a fake opens it when it goes, so no request stays held.
class ListingGate {
public:
    // Takes effect for requests that reach pass() afterwards; a listing already past the gate goes
    // on.
    void close() { open_ = false; }
    void open() { open_ = true; }
    // Listing requests held at the gate now.
    int held() const { return held_; }
    // A listing request's way through: it waits while the gate is closed.
    void pass() {
        if (open_) return;
        // Counted before the wait begins, so a test that sees held() rise knows that a request has
        // arrived and is being kept back. A request that finds the gate open isn't counted.
        ++held_;
        while (!open_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        --held_;
    }

private:
    std::atomic<bool> open_{true};
    std::atomic<int> held_{0};
};

// Dropbox: the OAuth token endpoint with PKCE, the API host (listing, account, revoke) and the
// content host (upload, download) on two ports.
class DropboxFake {
public:
    // The handlers use this object from server threads. Since the servers are the last members,
    // the maps and the mutex exist before the first request can arrive.
    explicit DropboxFake(const Certificate& certificate)
        : api_(certificate,
               [this](const httplib::Request& q, httplib::Response& r) { apiCall(q, r); }),
          content_(certificate,
                   [this](const httplib::Request& q, httplib::Response& r) { contentCall(q, r); }) {
    }
    // This runs before the members are destroyed, so a handler waiting at the gate can finish and
    // its server can stop.
    ~DropboxFake() { listingGate.open(); }

    ListingGate listingGate;  // holds /2/files/list_folder

    std::string apiBase() const { return api_.base(); }
    std::string contentBase() const { return content_.base(); }
    std::vector<SeenRequest> apiSeen() { return api_.seen(); }
    std::vector<SeenRequest> contentSeen() { return content_.seen(); }

    // The phone's side of the link: an authorization code bound to the PKCE challenge.
    std::string authorize(const std::string& challenge, const std::string& clientId,
                          const std::string& redirect) {
        std::lock_guard<std::mutex> lock(mutex_);
        // One counter numbers codes, tokens and revisions alike, so a text handed out once doesn't
        // come back later, not even after revokeAll().
        const std::string code = "code-" + std::to_string(++counter_);
        codes_[code] = {challenge, clientId, redirect};
        return code;
    }
    // A linked client: its refresh token, valid from now on.
    std::string grant(const std::string& clientId = "dbx-client") {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string refresh = "dbx-refresh-" + std::to_string(++counter_);
        // No access token is made here. A client given this token must first go to the token
        // endpoint with the same client id, or it's refused there.
        refreshTokens_[refresh] = clientId;
        return refresh;
    }
    // Access tokens go as well, so the next API call gets a 401 and the refresh that follows gets
    // invalid_grant.
    void revokeAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        refreshTokens_.clear();
        accessTokens_.clear();
    }
    bool refreshValid(const std::string& refresh) {
        std::lock_guard<std::mutex> lock(mutex_);
        return refreshTokens_.count(refresh) != 0;
    }

    // Used for uploads and for files placed without a time. It stays where it's set and doesn't
    // run on, and before the first call it holds the time at which the fake was made.
    void setNow(int64_t seconds) { now_ = seconds; }
    // Must be at least 1: with 0 a listing would return the same cursor again and again and keep
    // saying that more follows.
    void setPageSize(size_t entries) { pageSize_ = entries; }
    void setDownloadFault(DownloadFault fault) { fault_ = fault; }
    void setEmail(const std::string& email) {
        std::lock_guard<std::mutex> lock(mutex_);
        email_ = email;
    }

    // The remote side, by the lower-cased path.
    void put(const std::string& path, const std::string& bytes, int64_t modified = 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        store(path, bytes, modified ? modified : now_.load());
    }
    // An entry whose hash and size are as listed but whose path is any text (hostile names).
    std::map<std::string, FakeFile> files() {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_;
    }
    std::string bytes(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = files_.find(lowered(path));
        return found == files_.end() ? std::string() : found->second.bytes;
    }
    bool has(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.count(lowered(path)) != 0;
    }
    int revokes() const { return revokes_; }

private:
    struct PendingCode {
        std::string challenge;
        std::string clientId;
        std::string redirect;
    };

    // Callers hold the mutex. Since the key is lower-cased, writing "/A.srm" after "/a.srm"
    // replaces that file and changes its displayed path. The revision is new each time, even for
    // the same bytes: with the counter at 4 it becomes "0105abc".
    void store(const std::string& path, const std::string& bytes, int64_t modified) {
        FakeFile& file = files_[lowered(path)];
        file.path = path;
        file.bytes = bytes;
        file.rev = "0" + std::to_string(100 + ++counter_) + "abc";
        file.modified = modified;
        file.hash = dropboxContentHash(bytes);
    }

    // The listing, the upload reply and the download header share this text, so they agree on
    // revision, size and hash. The id is made from the revision and therefore changes with every
    // write.
    std::string metadata(const FakeFile& file) {
        return "{\".tag\":\"file\",\"name\":" +
               platform::jsonQuote(file.path.substr(file.path.rfind('/') + 1)) +
               ",\"path_lower\":" + platform::jsonQuote(lowered(file.path)) +
               ",\"path_display\":" + platform::jsonQuote(file.path) + ",\"id\":\"id:" + file.rev +
               "\",\"client_modified\":\"" + isoTime(file.modified) + "\",\"server_modified\":\"" +
               isoTime(file.modified) + "\",\"rev\":\"" + file.rev +
               "\",\"size\":" + std::to_string(file.bytes.size()) + ",\"content_hash\":\"" +
               file.hash + "\"}";
    }

    // On false the 401 has already been written, so the caller must return without touching the
    // response. Callers hold the mutex.
    bool authorized(const httplib::Request& request, httplib::Response& response) {
        if (accessTokens_.count(bearerOf(request))) return true;
        jsonReply(response, 401,
                  "{\"error_summary\":\"expired_access_token/\",\"error\":{\".tag\":\"expired_"
                  "access_token\"}}");
        return false;
    }

    // Built anew for each page: the folders first, then the files, then one deleted entry the
    // client has to pass over. The cursor is a position in that list. With
    // "/config/quorvex/saves/a.srm" alone there are 3 folders, 1 file and 1 deleted entry; at a
    // page size of 2 the pages end at cursors 2, 4 and 5. Files added or removed between two pages
    // shift the positions.
    std::string listing(size_t from) {
        std::vector<std::string> entries;
        std::set<std::string> folders;
        for (const auto& [key, file] : files_) {
            // The search starts after the leading slash, so the root isn't listed as a folder. The
            // set keeps a folder shared by several files down to one entry.
            for (size_t slash = file.path.find('/', 1); slash != std::string::npos;
                 slash = file.path.find('/', slash + 1)) {
                folders.insert(file.path.substr(0, slash));
            }
        }
        for (const std::string& folder : folders) {
            entries.push_back("{\".tag\":\"folder\",\"name\":\"f\",\"path_lower\":" +
                              platform::jsonQuote(lowered(folder)) +
                              ",\"path_display\":" + platform::jsonQuote(folder) + "}");
        }
        for (const auto& [key, file] : files_) entries.push_back(metadata(file));
        entries.push_back(
            "{\".tag\":\"deleted\",\"name\":\"gone.srm\",\"path_lower\":"
            "\"/config/quorvex/saves/gone.srm\",\"path_display\":"
            "\"/config/quorvex/saves/gone.srm\"}");
        std::string body = "{\"entries\":[";
        const size_t end = std::min(entries.size(), from + pageSize_);
        for (size_t i = from; i < end; ++i) body += (i > from ? "," : "") + entries[i];
        body += "],\"cursor\":\"cursor-" + std::to_string(end) +
                "\",\"has_more\":" + (end < entries.size() ? "true" : "false") + "}";
        return body;
    }

    void apiCall(const httplib::Request& request, httplib::Response& response) {
        // Passed before the mutex is taken. Otherwise a listing held here would also block put(),
        // files() and the other calls a test makes in the meantime. Pages after the first don't
        // wait at the gate.
        if (request.path == "/2/files/list_folder") listingGate.pass();
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string& path = request.path;
        // Comes before the token check, because this is where a client without an access token
        // gets one.
        if (path == "/oauth2/token") {
            const httplib::Params form = formOf(request.body);
            const std::string grantType = formValue(form, "grant_type");
            if (grantType == "authorization_code") {
                const auto found = codes_.find(formValue(form, "code"));
                const std::string verifier = formValue(form, "code_verifier");
                // The PKCE check: the SHA-256 of the verifier, as base64url, must equal the
                // challenge that came with the link. Client and redirect address must also be
                // those the code was made for. A failed try leaves the code usable.
                if (found == codes_.end() ||
                    base64UrlOf(sha256Bytes(verifier)) != found->second.challenge ||
                    formValue(form, "client_id") != found->second.clientId ||
                    formValue(form, "redirect_uri") != found->second.redirect) {
                    jsonReply(response, 400,
                              "{\"error\":\"invalid_grant\",\"error_description\":\"code "
                              "doesn't match\"}");
                    return;
                }
                const std::string refresh = "dbx-refresh-" + std::to_string(++counter_);
                // The client id is copied before the code is erased, since erasing ends the
                // iterator. With the code gone, a second exchange of it fails.
                refreshTokens_[refresh] = found->second.clientId;
                codes_.erase(found);
                const std::string access = "dbx-access-" + std::to_string(++counter_);
                accessTokens_[access] = refresh;
                jsonReply(response, 200,
                          "{\"access_token\":\"" + access +
                              "\",\"token_type\":\"bearer\",\"expires_in\":14400,"
                              "\"refresh_token\":\"" +
                              refresh + "\",\"account_id\":\"dbid:1\"}");
            } else if (grantType == "refresh_token") {
                const auto found = refreshTokens_.find(formValue(form, "refresh_token"));
                if (found == refreshTokens_.end() ||
                    found->second != formValue(form, "client_id")) {
                    jsonReply(response, 400,
                              "{\"error\":\"invalid_grant\",\"error_description\":\"refresh "
                              "token is invalid or revoked\"}");
                    return;
                }
                // The refresh token stays valid and isn't sent again, so the client has to keep
                // the one it has. Earlier access tokens go on working too; the stated lifetime
                // isn't enforced here.
                const std::string access = "dbx-access-" + std::to_string(++counter_);
                accessTokens_[access] = found->first;
                jsonReply(response, 200,
                          "{\"access_token\":\"" + access +
                              "\",\"token_type\":\"bearer\",\"expires_in\":14400}");
            } else {
                jsonReply(response, 400, "{\"error\":\"unsupported_grant_type\"}");
            }
            return;
        }
        if (!authorized(request, response)) return;
        if (path == "/2/files/list_folder") {
            // Compared as text, so a different order of members, a blank or another limit counts
            // as an error.
            if (request.body != "{\"path\":\"\",\"recursive\":true,\"limit\":2000}") {
                jsonReply(response, 400, "{\"error_summary\":\"bad listing body\"}");
                return;
            }
            jsonReply(response, 200, listing(0));
        } else if (path == "/2/files/list_folder/continue") {
            const std::string cursor = platform::jsonValue(request.body, "cursor");
            // A cursor this fake didn't make is answered with 409 and "reset", and no listing. The
            // number behind the seven characters of "cursor-" is where the next page starts.
            if (cursor.rfind("cursor-", 0) != 0) {
                jsonReply(response, 409, "{\"error_summary\":\"reset/\"}");
                return;
            }
            jsonReply(response, 200, listing(std::stoul(cursor.substr(7))));
        } else if (path == "/2/users/get_current_account") {
            jsonReply(response, 200,
                      "{\"account_id\":\"dbid:1\",\"name\":{\"display_name\":\"Ann D\"},"
                      "\"email\":" +
                          platform::jsonQuote(email_) + "}");
        } else if (path == "/2/auth/token/revoke" && request.body == "null") {
            // Revoking the access token ends its refresh token too.
            const std::string refresh = accessTokens_[bearerOf(request)];
            // The tokens are linked through the refresh token: each access token with the same one
            // behind it goes too, including those of earlier refreshes. erase() returns the next
            // entry, so the loop moves on by itself only when it keeps one.
            refreshTokens_.erase(refresh);
            for (auto it = accessTokens_.begin(); it != accessTokens_.end();) {
                it = it->second == refresh ? accessTokens_.erase(it) : std::next(it);
            }
            ++revokes_;
            jsonReply(response, 200, "null");
        } else {
            jsonReply(response, 404, "{\"error_summary\":\"no such call\"}");
        }
    }

    void contentCall(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!authorized(request, response)) return;
        const std::string arg = request.get_header_value("Dropbox-API-Arg");
        for (unsigned char c : arg) {
            if (c >= 0x80) {
                jsonReply(response, 400, "{\"error_summary\":\"Dropbox-API-Arg isn't ASCII\"}");
                return;
            }
        }
        const std::string path = platform::jsonValue(arg, "path");
        if (request.path == "/2/files/upload") {
            if (request.get_header_value("Content-Type") != "application/octet-stream" ||
                platform::jsonValue(arg, "mode") != "overwrite") {
                jsonReply(response, 400, "{\"error_summary\":\"bad upload\"}");
                return;
            }
            // The time of the change is the fake's own clock, and the hash in the reply is
            // computed from the bytes that arrived, so the client can compare it with its own.
            store(path, request.body, now_);
            jsonReply(response, 200, metadata(files_[lowered(path)]));
        } else if (request.path == "/2/files/download") {
            const auto found = files_.find(lowered(path));
            if (found == files_.end()) {
                jsonReply(response, 409, "{\"error_summary\":\"path/not_found/\"}");
                return;
            }
            // The header describes the stored file even when a fault spoils the body, which gives
            // the client the right size and hash to hold the download against.
            response.set_header("Dropbox-API-Result", metadata(found->second));
            sendBytes(response, found->second.bytes, fault_);
        } else {
            jsonReply(response, 404, "{\"error_summary\":\"no such call\"}");
        }
    }

    // Guards the maps, the address and the counter. The atomic settings further down can be
    // changed without it, even while a request is being answered.
    std::mutex mutex_;
    std::map<std::string, FakeFile> files_;
    std::map<std::string, PendingCode> codes_;
    std::map<std::string, std::string> refreshTokens_;  // -> client id
    std::map<std::string, std::string> accessTokens_;   // -> refresh token
    std::string email_ = "ann@example.com";
    int counter_ = 0;
    std::atomic<int64_t> now_{static_cast<int64_t>(std::time(nullptr))};
    std::atomic<size_t> pageSize_{2000};
    std::atomic<DownloadFault> fault_{DownloadFault::none};
    std::atomic<int> revokes_{0};
    LocalServer api_;  // last: they stop before the state above goes
    LocalServer content_;
};

// Google: OAuth (device flow, refresh, revoke) and Drive v3's application-data folder.
class GoogleFake {
public:
    // As with DropboxFake, the servers come last among the members, so what their handlers use is
    // ready before a request can arrive.
    explicit GoogleFake(const Certificate& certificate)
        : oauth_(certificate,
                 [this](const httplib::Request& q, httplib::Response& r) { oauthCall(q, r); }),
          api_(certificate,
               [this](const httplib::Request& q, httplib::Response& r) { apiCall(q, r); }) {}
    ~GoogleFake() { listingGate.open(); }

    ListingGate listingGate;  // holds the Drive files listing

    std::string oauthBase() const { return oauth_.base(); }
    std::string apiBase() const { return api_.base(); }
    std::vector<SeenRequest> oauthSeen() { return oauth_.seen(); }
    std::vector<SeenRequest> apiSeen() { return api_.seen(); }

    // The token endpoint accepts no other pair. CloudSiteFake hands the same two values out, so a
    // client that gets its configuration there fits this fake.
    const std::string clientId = "goog-client.apps";
    const std::string clientSecret = "goog-secret";

    // Device flow: what the token endpoint answers while the phone hasn't finished
    // ("authorization_pending", "slow_down", "access_denied", "expired_token").
    void setPendingAnswer(const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingAnswer_ = error;
    }
    // The text goes into the JSON unquoted, so it must be a number such as "5". An empty text
    // leaves the member out, which makes the client fall back on its own interval.
    void setInterval(const std::string& interval) {
        std::lock_guard<std::mutex> lock(mutex_);
        interval_ = interval;
    }
    // An empty text leaves the address out of the device reply altogether.
    void setVerificationUrl(const std::string& url) {
        std::lock_guard<std::mutex> lock(mutex_);
        verificationUrl_ = url;
    }
    // The phone signed in: the next device poll gets the tokens.
    void approve() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stays set: any later poll with the right device code gets another fresh pair of tokens.
        approved_ = true;
    }
    int devicePolls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return devicePolls_;
    }
    // A refresh token of this client, valid from now on.
    std::string grant() {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string refresh = "goog-refresh-" + std::to_string(++counter_);
        refreshTokens_.insert(refresh);
        return refresh;
    }
    // An access token for a refresh token that the account service holds; empty when invalid.
    std::string accessFor(const std::string& refresh) {
        // CloudSiteFake calls this while it holds its own mutex. The order is therefore the site
        // first and Google second, and code here must not call back into the site, or two threads
        // could block each other.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!refreshTokens_.count(refresh)) return "";
        const std::string access = "goog-access-" + std::to_string(++counter_);
        accessTokens_[access] = refresh;
        return access;
    }
    // Every access token handed out stops working (the client must refresh).
    void expireAccessTokens() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The refresh tokens stay, so the client's next call gets a 401 and a refresh brings it
        // back.
        accessTokens_.clear();
    }
    // Every refresh token stops working too (the user must link again).
    void expireRefreshTokens() {
        std::lock_guard<std::mutex> lock(mutex_);
        refreshTokens_.clear();
        accessTokens_.clear();
    }
    bool refreshValid(const std::string& refresh) {
        std::lock_guard<std::mutex> lock(mutex_);
        return refreshTokens_.count(refresh) != 0;
    }
    // Counts refused refreshes as well, as long as the client id and secret were right.
    int refreshes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return refreshes_;
    }
    std::vector<std::string> revoked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return revoked_;
    }

    void setNow(int64_t seconds) { now_ = seconds; }
    void setPageSize(size_t files) { pageSize_ = files; }
    void setDownloadFault(DownloadFault fault) { fault_ = fault; }

    // The remote side, by the lower-cased name; `put` sets no "lh" unless given.
    void put(const std::string& name, const std::string& bytes, int64_t modified = 0,
             const std::string& lh = "") {
        std::lock_guard<std::mutex> lock(mutex_);
        // Makes a new file under a new id each time. Two puts of one name therefore leave two
        // files side by side, as Drive allows, where DropboxFake would replace the first.
        FakeFile& file = files_[nextId()];
        file.path = name;
        file.bytes = bytes;
        file.modified = modified ? modified : now_.load();
        file.hash = lh;
        file.rev = std::to_string(++counter_);
    }
    std::vector<FakeFile> files() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<FakeFile> all;
        for (const auto& [id, file] : files_) all.push_back(file);
        return all;
    }
    // The name is compared exactly, with its case. When several files share it, the one whose id
    // sorts first is returned.
    std::string bytes(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, file] : files_) {
            if (file.path == name) return file.bytes;
        }
        return "";
    }
    // The metadata parts of the uploads, in order.
    std::vector<std::string> uploadMetadata() {
        std::lock_guard<std::mutex> lock(mutex_);
        return metadata_;
    }

private:
    std::string nextId() { return "file" + std::to_string(1000 + ++counter_); }

    bool authorized(const httplib::Request& request, httplib::Response& response) {
        if (accessTokens_.count(bearerOf(request))) return true;
        jsonReply(response, 401,
                  "{\"error\":{\"code\":401,\"message\":\"Invalid Credentials\",\"status\":"
                  "\"UNAUTHENTICATED\"}}");
        return false;
    }

    // Drive sends version and size as quoted numbers and the time with milliseconds: 1700000000
    // becomes "2023-11-14T22:13:20.000Z". A file without a hash has no appProperties at all, like
    // one that some other program had placed.
    std::string fileJson(const std::string& id, const FakeFile& file) {
        std::string json = "{\"id\":\"" + id + "\",\"name\":" + platform::jsonQuote(file.path) +
                           ",\"version\":\"" + file.rev + "\",\"modifiedTime\":\"" +
                           isoTime(file.modified).substr(0, 19) + ".000Z\",\"size\":\"" +
                           std::to_string(file.bytes.size()) + "\"";
        if (!file.hash.empty()) json += ",\"appProperties\":{\"lh\":\"" + file.hash + "\"}";
        return json + "}";
    }

    void oauthCall(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex_);
        const httplib::Params form = formOf(request.body);
        if (request.path == "/device/code") {
            // Another client or a wider scope than the application-data folder is refused, so the
            // test notices if the client asks for more access.
            if (formValue(form, "client_id") != clientId ||
                formValue(form, "scope") != "https://www.googleapis.com/auth/drive.appdata") {
                jsonReply(response, 401, "{\"error\":\"invalid_client\"}");
                return;
            }
            std::string body = "{\"device_code\":\"dev-code-1\",\"user_code\":\"QRVX-WXYZ\"";
            if (!verificationUrl_.empty())
                body += ",\"verification_url\":" + platform::jsonQuote(verificationUrl_);
            body += ",\"expires_in\":1800";
            if (!interval_.empty()) body += ",\"interval\":" + interval_;
            jsonReply(response, 200, body + "}");
        } else if (request.path == "/token") {
            const std::string grantType = formValue(form, "grant_type");
            if (formValue(form, "client_id") != clientId ||
                formValue(form, "client_secret") != clientSecret) {
                jsonReply(response, 401,
                          "{\"error\":\"invalid_client\",\"error_description\":\"Unauthorized\"}");
                return;
            }
            if (grantType == "urn:ietf:params:oauth:grant-type:device_code") {
                // Counted before the device code is looked at, so polls that are still pending or
                // use a wrong code are in the number too.
                ++devicePolls_;
                if (formValue(form, "device_code") != "dev-code-1") {
                    jsonReply(response, 400, "{\"error\":\"invalid_grant\"}");
                } else if (approved_) {
                    const std::string refresh = "goog-refresh-" + std::to_string(++counter_);
                    refreshTokens_.insert(refresh);
                    const std::string access = "goog-access-" + std::to_string(++counter_);
                    accessTokens_[access] = refresh;
                    jsonReply(response, 200,
                              "{\"access_token\":\"" + access +
                                  "\",\"expires_in\":3599,\"refresh_token\":\"" + refresh +
                                  "\",\"scope\":\"https://www.googleapis.com/auth/"
                                  "drive.appdata\",\"token_type\":\"Bearer\"}");
                } else {
                    // The status differs with the reason: 428 while the phone is busy, 400 for an
                    // expired code and 403 for the others, such as slow_down. The client has to
                    // read the error text as well, since 403 stands for both a wait and a refusal.
                    const int status = pendingAnswer_ == "authorization_pending" ? 428
                                       : pendingAnswer_ == "expired_token"       ? 400
                                                                                 : 403;
                    jsonReply(response, status, "{\"error\":\"" + pendingAnswer_ + "\"}");
                }
            } else if (grantType == "refresh_token") {
                ++refreshes_;
                const std::string refresh = formValue(form, "refresh_token");
                // An unknown or ended token gets invalid_grant, which tells the client that only a
                // new link will help, in contrast to the 401 of an access token.
                if (!refreshTokens_.count(refresh)) {
                    jsonReply(response, 400,
                              "{\"error\":\"invalid_grant\",\"error_description\":\"Token has "
                              "been expired or revoked.\"}");
                    return;
                }
                const std::string access = "goog-access-" + std::to_string(++counter_);
                accessTokens_[access] = refresh;
                jsonReply(response, 200,
                          "{\"access_token\":\"" + access +
                              "\",\"expires_in\":3599,\"token_type\":\"Bearer\"}");
            } else {
                jsonReply(response, 400, "{\"error\":\"unsupported_grant_type\"}");
            }
        } else if (request.path == "/revoke") {
            const std::string token = formValue(form, "token");
            revoked_.push_back(token);
            refreshTokens_.erase(token);
            jsonReply(response, refreshTokens_.count(token) ? 400 : 200, "{}");
        } else {
            jsonReply(response, 404, "{\"error\":\"not_found\"}");
        }
    }

    void apiCall(const httplib::Request& request, httplib::Response& response) {
        // Passed before the lock, so that the test can still use this fake while a listing is
        // held. Here the later pages go through the gate too, because they use the same path.
        if (request.path == "/drive/v3/files" && request.method == "GET") listingGate.pass();
        std::lock_guard<std::mutex> lock(mutex_);
        if (!authorized(request, response)) return;
        const std::string& path = request.path;
        if (path == "/drive/v3/files" && request.method == "GET") {
            // The client must name the hidden application folder and exactly these fields; without
            // "version" or "appProperties" it couldn't tell what changed.
            if (request.get_param_value("spaces") != "appDataFolder" ||
                request.get_param_value("fields") !=
                    "nextPageToken,files(id,name,version,modifiedTime,size,appProperties)") {
                jsonReply(response, 400, "{\"error\":{\"message\":\"bad listing\"}}");
                return;
            }
            const std::string token = request.get_param_value("pageToken");
            // The token is "page-" and the number of files to skip. With 3 files and a page size
            // of 2, the first page shows 2 and names "page-2"; the second skips 2, shows 1 and
            // names no further page, since 2 + 1 isn't below 3.
            const size_t from = token.empty() ? 0 : std::stoul(token.substr(5));
            std::string body = "{\"kind\":\"drive#fileList\",\"files\":[";
            size_t index = 0, shown = 0;
            for (const auto& [id, file] : files_) {
                if (index++ < from) continue;
                // Files are taken in the order of their ids. A page size of 0 would stop here at
                // once and name the same page again without end, so it must be at least 1.
                if (shown == pageSize_) break;
                body += (shown++ ? "," : "") + fileJson(id, file);
            }
            body += "]";
            if (from + shown < files_.size()) {
                body += ",\"nextPageToken\":\"page-" + std::to_string(from + shown) + "\"";
            }
            jsonReply(response, 200, body + "}");
        } else if (path.rfind("/drive/v3/files/", 0) == 0 && request.method == "GET" &&
                   request.get_param_value("alt") == "media") {
            // The 16 characters cut off are "/drive/v3/files/"; the rest is the id. A file's name
            // doesn't work here.
            const auto found = files_.find(path.substr(16));
            if (found == files_.end()) {
                jsonReply(response, 404, "{\"error\":{\"message\":\"File not found\"}}");
                return;
            }
            sendBytes(response, found->second.bytes, fault_);
        } else if (path == "/drive/v3/about") {
            jsonReply(response, 200, "{\"user\":{\"emailAddress\":\"gina@example.com\"}}");
        } else if (path.rfind("/upload/drive/v3/files", 0) == 0) {
            upload(request, response);
        } else {
            jsonReply(response, 404, "{\"error\":{\"message\":\"Not Found\"}}");
        }
    }

    // The multipart/related body as the client must build it, byte for byte.
    void upload(const httplib::Request& request, httplib::Response& response) {
        // The client has to use this very boundary, since the parts are found by comparing text
        // and not by reading the header. Called from apiCall() with the mutex held and the token
        // checked.
        const std::string boundary = "quorvex-cloud-boundary-7f3a";
        const std::string head =
            "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
        const std::string middle =
            "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n";
        const std::string tail = "\r\n--" + boundary + "--\r\n";
        const std::string& body = request.body;
        // The first match is the divider, because the metadata comes before the file. The same
        // text inside the file's bytes comes later and does no harm.
        const size_t split = body.find(middle);
        if (request.get_header_value("Content-Type") != "multipart/related; boundary=" + boundary ||
            request.get_param_value("uploadType") != "multipart" ||
            request.get_param_value("fields") != "id,version" || body.rfind(head, 0) != 0 ||
            split == std::string::npos || body.size() < split + middle.size() + tail.size() ||
            body.compare(body.size() - tail.size(), tail.size(), tail) != 0) {
            jsonReply(response, 400, "{\"error\":{\"message\":\"bad multipart body\"}}");
            return;
        }
        const std::string meta = body.substr(head.size(), split - head.size());
        const std::string bytes =
            body.substr(split + middle.size(), body.size() - tail.size() - split - middle.size());
        // Noted before the name or the id is checked, so uploadMetadata() also holds uploads that
        // are refused further down.
        metadata_.push_back(meta);
        std::string id;
        if (request.method == "POST" && request.path == "/upload/drive/v3/files") {
            const std::string name = platform::jsonValue(meta, "name");
            // A new file must name the application folder as its parent; left out, real Drive
            // would put it among the user's visible files.
            if (name.empty() || meta.find("\"parents\":[\"appDataFolder\"]") == std::string::npos) {
                jsonReply(response, 400, "{\"error\":{\"message\":\"new file without name\"}}");
                return;
            }
            id = nextId();
            files_[id].path = name;
        } else if (request.method == "PATCH") {
            // An update takes the id from the path and leaves the name as it was, so a name in the
            // metadata has no effect here.
            id = request.path.substr(std::string("/upload/drive/v3/files/").size());
            if (!files_.count(id)) {
                jsonReply(response, 404, "{\"error\":{\"message\":\"File not found\"}}");
                return;
            }
        } else {
            jsonReply(response, 400, "{\"error\":{\"message\":\"bad upload\"}}");
            return;
        }
        FakeFile& file = files_[id];
        file.bytes = bytes;
        // The hash is taken from the client's metadata and not computed, as Drive keeps app
        // properties without looking at them. A wrong one comes back unchanged in the next
        // listing.
        file.hash = platform::jsonValue(meta, "lh");
        file.modified = now_;
        file.rev = std::to_string(++counter_);
        jsonReply(response, 200, "{\"id\":\"" + id + "\",\"version\":\"" + file.rev + "\"}");
    }

    // Guards the maps, the lists, the counters and the device-flow settings; the atomic values
    // below it are set without it.
    std::mutex mutex_;
    std::map<std::string, FakeFile> files_;  // by id
    std::set<std::string> refreshTokens_;
    std::map<std::string, std::string> accessTokens_;  // -> refresh token
    std::vector<std::string> revoked_;
    std::vector<std::string> metadata_;
    std::string pendingAnswer_ = "authorization_pending";
    std::string interval_ = "5";
    std::string verificationUrl_ = "https://www.google.com/device";
    bool approved_ = false;
    int devicePolls_ = 0;
    int refreshes_ = 0;
    int counter_ = 0;
    std::atomic<int64_t> now_{static_cast<int64_t>(std::time(nullptr))};
    std::atomic<size_t> pageSize_{1000};
    std::atomic<DownloadFault> fault_{DownloadFault::none};
    LocalServer oauth_;  // last: they stop before the state above goes
    LocalServer api_;
};

// The web service's cloud endpoints: the Dropbox link relay with its phone page, the cloud
// configuration, the account's Drive token exchange and the saves index.
class CloudSiteFake {
public:
    // Keeps references to the two fakes, so a test must declare them before this one; they are
    // then destroyed after its server has stopped.
    CloudSiteFake(const Certificate& certificate, DropboxFake& dropbox, GoogleFake& google)
        : dropbox_(dropbox),
          google_(google),
          server_(certificate,
                  [this](const httplib::Request& q, httplib::Response& r) { call(q, r); }) {}

    std::string base() const { return server_.base(); }
    std::vector<SeenRequest> seen() { return server_.seen(); }

    const std::string dropboxClientId = "dbx-client";
    const std::string redirect = "https://quorvex.app/ldb/done";

    // The phone opened the link page "/ldb?i=<id>&c=<challenge>" and finished Dropbox's
    // authorization: the relay now answers with the code.
    bool phoneLinksDropbox(const std::string& linkUrl) {
        // For ".../ldb?i=abc&c=XYZ" the id is "abc" and the challenge "XYZ": 7 characters are
        // skipped after the first match and 3 after the second. Everything to the end counts as
        // the challenge, so it must be the last parameter. A link without either part gives false.
        const size_t i = linkUrl.find("/ldb?i=");
        const size_t c = linkUrl.find("&c=");
        if (i == std::string::npos || c == std::string::npos) return false;
        const std::string id = linkUrl.substr(i + 7, c - i - 7);
        // Dropbox is asked before this fake's own mutex is taken, so the two locks aren't held
        // together here.
        const std::string code =
            dropbox_.authorize(linkUrl.substr(c + 3), dropboxClientId, redirect);
        std::lock_guard<std::mutex> lock(mutex_);
        relay_[id] = code;
        return true;
    }
    void expireLinks() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Applies to every link, finished ones included, and isn't taken back; a later poll gets
        // 410 even when a code is ready.
        linksExpired_ = true;
    }
    // Google's client as the service hands it out; switched off without it.
    void setGoogleOn(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        googleOn_ = on;
    }
    // Account tokens the drive-token exchange accepts.
    void acceptAccount(const std::string& token) {
        std::lock_guard<std::mutex> lock(mutex_);
        accounts_.insert(token);
    }
    std::vector<std::string> savesIndexes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return savesIndexes_;
    }
    int relayPolls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return relayPolls_;
    }

private:
    void call(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string& path = request.path;
        if (path.rfind("/api/link/", 0) == 0) {
            // Counts a poll with any answer, so a test can see that the client keeps asking or has
            // stopped.
            ++relayPolls_;
            const auto found = relay_.find(path.substr(10));
            if (linksExpired_) {
                jsonReply(response, 410, "{\"error\":\"expired\"}");
            } else if (found == relay_.end()) {
                // An id nobody has linked yet looks the same as one that was never made: both get
                // 202 and the client waits. A finished code stays here and is sent again on a
                // repeated poll, though Dropbox exchanges it just once.
                jsonReply(response, 202, "{\"status\":\"waiting\"}");
            } else {
                jsonReply(response, 200,
                          "{\"code\":\"" + found->second + "\",\"client_id\":\"" + dropboxClientId +
                              "\",\"redirect_uri\":" + platform::jsonQuote(redirect) + "}");
            }
        } else if (path == "/api/cloud-config") {
            if (googleOn_) {
                jsonReply(response, 200,
                          "{\"google_client_id\":\"" + google_.clientId +
                              "\",\"google_client_secret\":\"" + google_.clientSecret + "\"}");
            } else {
                // With Google switched off the service has no client to hand out, and the 404 is
                // how the app learns it.
                jsonReply(response, 404, "{\"error\":\"off\"}");
            }
        } else if (path == "/api/account/drive-token") {
            const std::string access =
                accounts_.count(bearerOf(request))
                    ? google_.accessFor(formValue(formOf(request.body), "refresh_token"))
                    : "";
            if (!accounts_.count(bearerOf(request))) {
                jsonReply(response, 401, "{\"error\":\"signed out\"}");
            } else if (access.empty()) {
                jsonReply(response, 400, "{\"error\":\"drive access removed\"}");
            } else {
                jsonReply(response, 200,
                          "{\"access_token\":\"" + access + "\",\"expires_in\":3599}");
            }
        } else if (path == "/api/account/saves") {
            // The reply is 200 in either case. An index sent with the wrong type or without an
            // accepted account shows up only by its absence from savesIndexes().
            if (request.get_header_value("Content-Type") == "text/tab-separated-values" &&
                accounts_.count(bearerOf(request))) {
                savesIndexes_.push_back(request.body);
            }
            jsonReply(response, 200, "{}");
        } else {
            jsonReply(response, 404, "{}");
        }
    }

    DropboxFake& dropbox_;
    GoogleFake& google_;
    // Held for the whole of a request, including the call to accessFor(), which takes Google's
    // mutex inside it.
    std::mutex mutex_;
    std::map<std::string, std::string> relay_;  // link id -> code
    std::set<std::string> accounts_;
    std::vector<std::string> savesIndexes_;
    bool linksExpired_ = false;
    bool googleOn_ = true;
    int relayPolls_ = 0;
    LocalServer server_;  // last: it stops before the state above goes
};

}  // namespace webtest
