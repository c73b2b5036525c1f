#include "store/store_downloads.h"

#include <curl/curl.h>

#include <cstdint>
#include <new>

#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "store/release_choice.h"
#include "store/store_endpoints.h"
#include "store/store_files.h"

const char* const storeUserAgent = "quorvex-store/1.0";
const char* const downloadTooLarge = "download too large";
const char* const notHttpsAddress = "not an https address";
const char* const transferCancelled = "cancelled";
const char* const downloadNotWritten = "couldn't write the download";

namespace {

const long connectSeconds = 10;
const char lastModifiedName[] = "last-modified:";
const size_t lastModifiedLength = sizeof lastModifiedName - 1;

// What the callbacks of one transfer share.
struct Transfer {
    FetchResult& result;
    const std::atomic<bool>& cancel;
    int64_t limit;
    int64_t received = 0;
    PartFile* file = nullptr;  // the body goes here instead of into result.body
    bool tooLarge = false;
    bool writeFailed = false;
    bool outOfMemory = false;
};

// libcurl is C: nothing may be thrown through it, so a body that can't grow ends the transfer.
size_t appendToBytes(char* data, size_t size, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.received + static_cast<int64_t>(length) > transfer.limit) {
        transfer.tooLarge = true;
        return 0;
    }
    if (transfer.file) {
        if (!transfer.file->write(data, length)) {
            transfer.writeFailed = true;
            return 0;
        }
    } else {
        try {
            transfer.result.body.append(data, length);
        } catch (const std::bad_alloc&) {
            transfer.outOfMemory = true;
            return 0;
        }
    }
    transfer.received += static_cast<int64_t>(length);
    return length;
}

size_t captureLastModified(char* line, size_t size, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (length > lastModifiedLength &&
        platform::lowerCased(std::string(line, lastModifiedLength)) == lastModifiedName) {
        transfer.result.lastModified = recordText(
            platform::trim(std::string(line + lastModifiedLength, length - lastModifiedLength)));
    }
    return length;
}

int storeProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    if (transfer.cancel.load()) return 1;
    // An announced length over the cap ends the transfer before its body arrives.
    if (total > transfer.limit) {
        transfer.tooLarge = true;
        return 1;
    }
    if (transfer.result.progress && total > 0) {
        transfer.result.progress->store(static_cast<float>(now) / static_cast<float>(total));
    }
    return 0;
}

bool transfer(const std::atomic<bool>& cancel, const std::string& url, FetchResult& result,
              bool head, PartFile* file) {
    if (cancel.load()) return false;
    if (!isHttpsAddress(url)) {
        result.error = notHttpsAddress;
        return false;
    }
    CURL* handle = openSecureHandle(storeUserAgent, connectSeconds, 0);
    if (!handle) {
        result.error = noNetworkLibrary;
        return false;
    }
    Transfer state{result, cancel, storeDownloadLimit()};
    state.file = file;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, captureLastModified);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, storeProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
    if (head) {
        // A HEAD reply announces the body it would send; no cap applies to that.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        state.limit = INT64_MAX;
    } else {
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state.limit));
    }

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.httpCode = status;
    curl_easy_cleanup(handle);

    if (code == CURLE_OK && status == 200) {
        result.error.clear();
        return true;
    }
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = downloadTooLarge;
    } else if (cancel.load()) {
        result.error = transferCancelled;
    } else if (state.outOfMemory) {
        result.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    } else if (state.writeFailed) {
        result.error = downloadNotWritten;
    } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else {
        result.error = serverSaidPrefix + std::to_string(status);
    }
    return false;
}

}  // namespace

bool isHttpsAddress(const std::string& url) {
    return url.size() > 8 && url.compare(0, 8, "https://") == 0;
}

bool fetchUrl(const std::atomic<bool>& cancel, const std::string& url, FetchResult& result,
              bool head) {
    return transfer(cancel, url, result, head, nullptr);
}

bool downloadToFile(const std::atomic<bool>& cancel, const std::string& url,
                    const std::string& path, FetchResult& result) {
    if (cancel.load()) return false;
    PartFile file;
    if (!file.open(path)) {
        result.error = downloadNotWritten;
        return false;
    }
    if (!transfer(cancel, url, result, false, &file)) return false;  // the part file goes
    if (!file.commit()) {
        result.error = downloadNotWritten;
        return false;
    }
    return true;
}

bool fetchRelease(const std::atomic<bool>& cancel, const std::string& repo, bool prerelease,
                  FetchResult& result) {
    const std::string proxy = siteBase() + "/api/gh/" + repo + (prerelease ? "/list" : "/latest");
    if (fetchUrl(cancel, proxy, result)) return true;
    const std::string api = githubApiBase() + "/repos/" + repo +
                            (prerelease ? "/releases?per_page=5" : "/releases/latest");
    FetchResult second;
    const bool ok = fetchUrl(cancel, api, second);
    result = std::move(second);
    return ok;
}

std::string buildbotCoreUrl(const std::string& core) {
    return buildbotBase() + "/nightly/" + platform::kBuildbotSystemFolder + "/latest/" + core + platform::kLibretroSuffix +
           ".zip";
}

std::string latestModuleVersion(const std::atomic<bool>& cancel, const StoreModule& module,
                                ReleaseCache& releaseCache) {
    if (module.kind == "libretro") {
        FetchResult probe;
        return fetchUrl(cancel, buildbotCoreUrl(module.source), probe, true) ? probe.lastModified
                                                                             : "";
    }
    if (module.kind == "github") {
        const std::string key = module.source + (module.prerelease ? "/list" : "/latest");
        auto found = releaseCache.find(key);
        if (found == releaseCache.end()) {
            FetchResult lookup;
            const bool ok = fetchRelease(cancel, module.source, module.prerelease, lookup);
            found = releaseCache.emplace(key, ok ? std::move(lookup.body) : std::string()).first;
        }
        if (found->second.empty()) return "";
        std::string version;
        chooseAsset(found->second, module.asset, module.skip, module.prerelease, version);
        return version;
    }
    if (module.kind == "url") {
        FetchResult probe;
        if (!fetchUrl(cancel, module.source, probe, true)) return "";
        return probe.lastModified.empty() ? recordText(module.source) : probe.lastModified;
    }
    return "";
}
