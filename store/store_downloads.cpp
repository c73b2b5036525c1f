/*
 * Fetches over https, into memory or a file, and derives from the answers the version text a
 * module is offered at. Every fetch ends in one routine that checks the cancel flag and the
 * address, sends the request and sorts the outcome into the result's fields. The file variant
 * wraps it with a part file, the release lookup tries two servers through it, and the version
 * lookup picks the request by the module's kind. Only a completed answer with status 200 counts as
 * success.
 */
#include "store/store_downloads.h"

#include <algorithm>
#include <cstdint>

#include "online/request_failure_words.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "store/release_choice.h"
#include "store/store_endpoints.h"
#include "store/store_files.h"

namespace store {

const char* const storeUserAgent = "quorvex-store/1.0";
const char* const downloadTooLarge = "download too large";
const char* const notHttpsAddress = "not an https address";
const char* const transferCancelled = "cancelled";
const char* const downloadNotWritten = "couldn't write the download";

namespace {

const long connectSeconds = 10;

// Both public fetches come through here; `file` is null when the body is to stay in memory.
bool transfer(const std::atomic<bool>& cancel, const std::string& url, FetchResult& result,
              bool head, PartFile* file) {
    if (cancel.load()) return false;
    if (!isHttpsAddress(url)) {
        result.error = notHttpsAddress;
        return false;
    }
    online::HttpRequest request;
    request.url = url;
    request.userAgent = storeUserAgent;
    request.connectSeconds = connectSeconds;
    request.stop = &cancel;
    request.progress = result.progress;
    // A caller can lower the bound but not raise it: 0 takes the full limit, and a larger value is
    // cut to it.
    const int64_t limit = storeDownloadLimit();
    request.answerLimit = result.answerLimit > 0 ? std::min(result.answerLimit, limit) : limit;
    if (head) request.method = "HEAD";
    if (file) {
        // The write's outcome is handed back to the request, so that a refused write can end the
        // transfer.
        request.answerSink = [file](const char* bytes, size_t length) {
            return file->write(bytes, length);
        };
    }
    online::HttpResult answer = online::httpRequest(request);
    result.httpCode = answer.status;
    result.end = answer.end;
    result.body = std::move(answer.body);
    const auto lastModified = answer.headers.find("last-modified");
    if (lastModified != answer.headers.end())
        result.lastModified = recordText(lastModified->second);

    // A completed transfer isn't enough: a 404 completes too, and its page must not pass for the
    // content asked for.
    if (answer.end == online::HttpEnd::completed && answer.status == 200) {
        result.error.clear();
        result.failure.clear();
        return true;
    }
    result.failure = online::requestFailureWords(answer);
    // The order decides which reason is told. An oversized answer is named even when the flag is
    // set; after that, a set flag explains whatever else went wrong, so stopping isn't reported as
    // a network or disk error.
    if (answer.end == online::HttpEnd::tooLarge) {
        result.error = downloadTooLarge;
    } else if (cancel.load()) {
        result.error = transferCancelled;
    } else if (answer.end == online::HttpEnd::outOfMemory) {
        result.error = answer.error;
    } else if (answer.end == online::HttpEnd::notKept) {
        result.error = downloadNotWritten;
        if (file) result.writeError = file->error();
    } else if (answer.end != online::HttpEnd::completed) {
        result.error = answer.error;
    } else {
        result.error = online::serverSaidPrefix + std::to_string(answer.status);
    }
    return false;
}

}  // namespace

bool fetchUrl(const std::atomic<bool>& cancel, const std::string& url, FetchResult& result,
              bool head) {
    return transfer(cancel, url, result, head, nullptr);
}

bool downloadToFile(const std::atomic<bool>& cancel, const std::string& url,
                    const std::string& path, FetchResult& result) {
    // Tested before the part file is opened, so a stopped Store doesn't touch the disk.
    if (cancel.load()) return false;
    PartFile file;
    if (!file.open(path)) {
        result.error = downloadNotWritten;
        result.writeError = file.error();
        return false;
    }
    if (!transfer(cancel, url, result, false, &file)) return false;  // the part file goes
    // Reached only after a complete transfer; until this commit the old file keeps its name and
    // content.
    if (!file.commit()) {
        result.error = downloadNotWritten;
        result.writeError = file.error();
        return false;
    }
    return true;
}

bool fetchRelease(const std::atomic<bool>& cancel, const std::string& repo, bool prerelease,
                  FetchResult& result) {
    const std::string proxy =
        online::siteBase() + "/api/gh/" + repo + (prerelease ? "/list" : "/latest");
    result.answerLimit = online::jsonReplyLimit;
    if (fetchUrl(cancel, proxy, result)) return true;
    const std::string api = online::githubApiBase() + "/repos/" + repo +
                            (prerelease ? "/releases?per_page=5" : "/releases/latest");
    // A fresh result, so that no status, error or text of the failed first request mixes with the
    // second's. If the flag was set meanwhile, this request isn't made and the result stays blank.
    FetchResult second;
    second.answerLimit = online::jsonReplyLimit;
    const bool ok = fetchUrl(cancel, api, second);
    result = std::move(second);
    return ok;
}

std::string buildbotCoreUrl(const std::string& core) {
    return buildbotBase() + "/nightly/" + platform::kBuildbotSystemFolder + "/latest/" + core +
           platform::kLibretroSuffix + ".zip";
}

std::string latestModuleVersion(const std::atomic<bool>& cancel, const StoreModule& module,
                                ReleaseCache& releaseCache, std::string* failure) {
    // What the version is read from; a transfer that brought no answer says why.
    const auto fetched = [&](bool ok, const FetchResult& result) {
        // The first reason is kept and later ones are ignored. A completed answer such as a 404 is
        // not told as a failure, nor is a stopped transfer.
        if (!ok && failure && failure->empty() && result.end != online::HttpEnd::completed &&
            result.end != online::HttpEnd::stopped) {
            *failure = result.failure;
        }
        return ok;
    };
    if (module.kind == "libretro") {
        FetchResult probe;
        // Without a Last-Modified header the version is "", which hasUpdate takes as no update.
        return fetched(fetchUrl(cancel, buildbotCoreUrl(module.source), probe, true), probe)
                   ? probe.lastModified
                   : "";
    }
    if (module.kind == "github") {
        // The suffix is part of the key because the two lookups bring different JSON: two modules
        // of one repository share an entry only when their prerelease flags agree.
        const std::string key = module.source + (module.prerelease ? "/list" : "/latest");
        auto found = releaseCache.find(key);
        if (found == releaseCache.end()) {
            FetchResult lookup;
            const bool ok =
                fetched(fetchRelease(cancel, module.source, module.prerelease, lookup), lookup);
            // A failure is stored too, as an empty text, so further modules of the same repository
            // don't repeat a failing request.
            found = releaseCache.emplace(key, ok ? std::move(lookup.body) : std::string()).first;
        }
        if (found->second.empty()) return "";
        std::string version;
        // Only the version is wanted here, so the chosen download is ignored.
        chooseAsset(found->second, module.asset, module.skip, module.prerelease, version);
        return version;
    }
    if (module.kind == "url") {
        FetchResult probe;
        if (!fetched(fetchUrl(cancel, module.source, probe, true), probe)) return "";
        // With no date from the server the address itself is the version, so an update shows only
        // once the catalog's address changes.
        return probe.lastModified.empty() ? recordText(module.source) : probe.lastModified;
    }
    return "";
}

}  // namespace store
