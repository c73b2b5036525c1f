#pragma once
// HTTPS requests of the online services, and the one place where a verified libcurl handle is
// set up for every component (each with its own user agent and time-outs).
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The result of one request.
struct HttpResult {
    int32_t status = 0;          // HTTP status of the last response; 0 when none arrived
    std::string body;            // the response body when it was collected in memory
    std::string apiResult;       // the last "dropbox-api-result" response header's value
    std::string error;           // empty on success, else the reason
    int64_t downloaded = 0;      // body bytes received
    int64_t contentLength = -1;  // the announced body length; -1 when none was announced
};

// One request with user agent "Quorvex-Cloud/1" and a 10 s connection time-out, redirects
// followed on https only. headerLines are whole lines ("Name: value"), sent in order; callers
// that send a body give their own Content-Type line. The method follows the arguments:
// - no body, no upload file, no method: GET;
// - body (non-null, also when empty): POST with exactly those bytes;
// - otherwise an upload file: POST read from the file, uploadSize announced in advance;
// - method (non-null, non-empty, e.g. "PATCH"): that method with the body chosen above.
// With a download file the body is written there and HttpResult::body stays empty.
// timeoutSeconds bounds the whole request. The caller has done libcurl's global set-up.
HttpResult httpRequest(const std::string& url, const std::vector<std::string>& headerLines,
                       const std::string* body, FILE* uploadFile, int64_t uploadSize,
                       FILE* downloadFile, uint32_t timeoutSeconds, const char* method = nullptr);
// httpRequest without upload or download file or method: returns the status, copies body and
// error out.
int32_t httpCall(const std::string& url, const std::vector<std::string>& headerLines,
                 const std::string* body, std::string& responseBody, std::string& error,
                 uint32_t timeoutSeconds);

// A handle for HTTPS alone (redirects followed, but only to https), the server always verified:
// against sdmc:/config/quorvex/cacert.pem when that file exists, else the system store.
// Null when libcurl gives no handle.
CURL* openSecureHandle(const char* userAgent, long connectSeconds, long totalSeconds);
// libcurl's percent-encoding: every byte but A-Z, a-z, 0-9, '-', '.', '_' and '~' becomes %XX;
// empty when libcurl gives nothing.
std::string urlEscape(CURL* handle, const std::string& text);

// libcurl callbacks. writeToFile and readFromFile take an open FILE*, writeToString a
// std::string* to append to, captureHeader the std::string* that receives the value of a
// "dropbox-api-result:" header (name compared without case, value trimmed, the last one wins).
size_t writeToFile(void* data, size_t size, size_t count, void* file);
size_t readFromFile(char* buffer, size_t size, size_t count, void* file);
size_t writeToString(void* data, size_t size, size_t count, void* text);
size_t captureHeader(char* line, size_t size, size_t count, void* apiResult);

extern const char* const cloudUserAgent;    // "Quorvex-Cloud/1"
extern const long cloudConnectSeconds;      // 10
extern const char* const noNetworkLibrary;  // "no network library"
extern const char* const serverSaidPrefix;  // "server said "
