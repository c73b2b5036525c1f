// The one request of the reports: a JSON body posted to the report endpoint.
#include <curl/curl.h>

#include "online/reports.h"
#include "online/web_request.h"

namespace Reports {

const char* const reportUserAgent = "Quorvex-Reports";

namespace {

const long connectSeconds = 8;
const long totalSeconds = 20;

size_t discardBody(void*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

bool postReport(const std::string& base, const std::string& kind, const std::string& body) {
    CURL* handle = openSecureHandle(reportUserAgent, connectSeconds, totalSeconds);
    if (!handle) return false;
    // A report goes to the report endpoint or nowhere: a redirect counts as not accepted.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    const std::string url = base + "/api/report/" + kind;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!headers) {
        curl_easy_cleanup(handle);
        return false;
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardBody);
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    return code == CURLE_OK && status == 200;
}

}  // namespace Reports
