#pragma once
// Everything the store fetches: one verified HTTPS request into memory or into a file, the
// release lookup of a GitHub repository, and the newest version of a module.
//
// Every transfer is bound to the cancel flag of the Store whose job starts it: with the flag
// set no request starts, and a running one ends at its next progress report (libcurl reports
// about once a second even while the server is silent). Only https is spoken, redirects stay
// on https, the server is always verified, and no transfer brings more than its FetchResult's
// answerLimit (at most storeDownloadLimit() bytes).
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "online/https_base.h"
#include "online/web_request.h"
#include "store/store_catalog.h"

namespace store {

// What one request produced; use a fresh one per request.
struct FetchResult {
    std::string body;          // the response body (empty after HEAD or a download to a file)
    std::string lastModified;  // the last Last-Modified header's value, trimmed; "" when none
    long httpCode = 0;         // status of the last response; 0 when none arrived
    // Where the fraction (0 to 1) of the body received so far goes; the caller may set it.
    std::atomic<float>* progress = nullptr;
    // The most bytes the body may bring, which the caller may lower to what the reply can hold
    // (a catalog, a release lookup); 0 is storeDownloadLimit(). A body past it ends the transfer
    // as downloadTooLarge.
    int64_t answerLimit = 0;
    // Empty on success, else why the request failed (for the log and the messages).
    std::string error;
    // How the last transfer ended, and, when it failed, why in the words of the messages
    // (online::requestFailureWords); "" after a success or a request that was never made.
    online::HttpEnd end = online::HttpEnd::failed;
    std::string failure;
    // With downloadNotWritten: the errno of the write the disk refused.
    int writeError = 0;
};

// Lookup key ("owner/repo/latest" or ".../list") to release JSON, "" after a failed lookup;
// one per check or update job, so each repository is asked once per job.
using ReleaseCache = std::map<std::string, std::string>;

extern const char* const storeUserAgent;      // "quorvex-store/1.0"
extern const char* const downloadTooLarge;    // "download too large"
extern const char* const notHttpsAddress;     // "not an https address"
extern const char* const transferCancelled;   // "cancelled"
extern const char* const downloadNotWritten;  // "couldn't write the download"

// Whether an address is https (online/https_base.h): the only addresses the store asks, the
// catalog's address included.
using online::isHttpsAddress;

// GET (or HEAD) into result.body. True when the transfer completed with status 200. With the
// cancel flag already set it returns false at once and leaves the result untouched. Connect
// time-out 10 s, no overall limit: a stalled transfer ends through the cancel flag or the
// transport's low-speed limit.
bool fetchUrl(const std::atomic<bool>& cancel, const std::string& url, FetchResult& result,
              bool head = false);
// GET into the file at an sdmc:/ path: the bytes go to "<file>.part", which becomes the file
// only after a complete transfer with status 200; on any failure the part file is removed and
// an old file under the name stays as it was. result.body stays empty.
bool downloadToFile(const std::atomic<bool>& cancel, const std::string& url,
                    const std::string& path, FetchResult& result);

// The release JSON of "owner/repo" into result.body, at most online::jsonReplyLimit bytes (4 MiB,
// where GitHub's five newest releases take some hundreds of kilobytes): from the release proxy
// (siteBase() +
// "/api/gh/<repo>/latest", or "/list" with prerelease), and when that fails from GitHub's REST
// API (githubApiBase() + "/repos/<repo>/releases/latest", or "/releases?per_page=5"), whose
// outcome then replaces the result whole. The success of the last request made.
bool fetchRelease(const std::atomic<bool>& cancel, const std::string& repo, bool prerelease,
                  FetchResult& result);

// The buildbot's zip of a libretro core for this system: buildbotBase() + "/nightly/" +
// platform::kBuildbotSystemFolder + "/latest/<core>" + platform::kLibretroSuffix + ".zip"
// ("/nightly/linux/x86_64/latest/<core>_libretro.so.zip" on Linux, windows/x86_64 and .dll on
// Windows).
std::string buildbotCoreUrl(const std::string& core);

// The newest available version text of a module, "" when it can't be found. The same forms the
// installer records: github, chooseAsset's version (also when no download qualifies); url, the
// Last-Modified of a HEAD on the address, else the address; libretro, the Last-Modified of a
// HEAD on the core's zip. With `failure` still empty, a lookup that brought no answer (not
// stopped) puts why there (FetchResult::failure).
std::string latestModuleVersion(const std::atomic<bool>& cancel, const StoreModule& module,
                                ReleaseCache& releaseCache, std::string* failure = nullptr);

}  // namespace store
