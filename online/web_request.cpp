#include "online/web_request.h"

#include <cstring>

#include "online/json_text.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"

const char* const cloudUserAgent = "Quorvex-Cloud/1";
const long cloudConnectSeconds = 10;
const char* const noNetworkLibrary = "no network library";
const char* const serverSaidPrefix = "server said ";

namespace {

const char* const caFile = "sdmc:/config/quorvex/cacert.pem";
const char apiResultName[] = "dropbox-api-result:";
const size_t apiResultNameLength = sizeof apiResultName - 1;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string errorFromStatus(int32_t status, const std::string& body) {
    // Dropbox's own form first, then Google's (also nested in an error object), then OAuth's.
    for (const char* key : {"error_summary", "message", "error_description"}) {
        std::string value = jsonValue(body, key);
        if (!value.empty()) return value;
    }
    return serverSaidPrefix + std::to_string(status);
}

}  // namespace

CURL* openSecureHandle(const char* userAgent, long connectSeconds, long totalSeconds) {
    CURL* handle = curl_easy_init();
    if (!handle) return nullptr;
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, totalSeconds);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent);
    // Time-outs by signal would hit whichever thread the UI or a worker happens to be.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    platform::FileStat status;
    if (platform::statPath(caFile, &status) == 0) {
        const std::string local = platform::mapPath(caFile);
        curl_easy_setopt(handle, CURLOPT_CAINFO, local.c_str());  // libcurl copies the text
    }
    // Otherwise libcurl's own default bundle is the system store; the native-store option is a
    // Windows-only switch and stays off.
    return handle;
}

std::string urlEscape(CURL* handle, const std::string& text) {
    char* escaped = curl_easy_escape(handle, text.data(), static_cast<int>(text.size()));
    if (!escaped) return "";
    std::string result = escaped;
    curl_free(escaped);
    return result;
}

size_t writeToFile(void* data, size_t size, size_t count, void* file) {
    // An item count below the request makes libcurl end the transfer with a write error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, 1, size * count, static_cast<FILE*>(file));
}

size_t writeToString(void* data, size_t size, size_t count, void* text) {
    return platform::appendBody(data, size, count, text);
}

size_t captureHeader(char* line, size_t size, size_t count, void* apiResult) {
    const size_t length = size * count;
    if (length >= apiResultNameLength &&
        platform::lowerCased(std::string(line, apiResultNameLength)) == apiResultName) {
        size_t begin = apiResultNameLength;
        size_t end = length;
        while (begin < end && isBlank(line[begin])) ++begin;
        while (end > begin &&
               (isBlank(line[end - 1]) || line[end - 1] == '\r' || line[end - 1] == '\n')) {
            --end;
        }
        static_cast<std::string*>(apiResult)->assign(line + begin, end - begin);
    }
    return length;
}

HttpResult httpRequest(const std::string& url, const std::vector<std::string>& headerLines,
                       const std::string* body, FILE* uploadFile, int64_t uploadSize,
                       FILE* downloadFile, uint32_t timeoutSeconds, const char* method) {
    HttpResult result;
    CURL* handle =
        openSecureHandle(cloudUserAgent, cloudConnectSeconds, static_cast<long>(timeoutSeconds));
    if (!handle) {
        result.error = noNetworkLibrary;
        return result;
    }
    if (method && *method) curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines) {
        curl_slist* longer = curl_slist_append(headers, line.c_str());
        if (!longer) {
            curl_slist_free_all(headers);
            curl_easy_cleanup(handle);
            result.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
            return result;
        }
        headers = longer;
    }
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());

    if (body) {
        // The length is passed, so the body may hold NUL bytes.
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
    } else if (uploadFile) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, readFromFile);
        curl_easy_setopt(handle, CURLOPT_READDATA, uploadFile);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(uploadSize));
    }

    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, captureHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &result.apiResult);
    if (downloadFile) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, downloadFile);
    } else {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeToString);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    }

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
        result.status = static_cast<int32_t>(status);
    }
    curl_off_t downloaded = 0;
    if (curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &downloaded) == CURLE_OK) {
        result.downloaded = downloaded;
    }
    curl_off_t announced = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK) {
        result.contentLength = announced;
    }

    if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else if (result.status >= 400) {
        result.error = errorFromStatus(result.status, result.body);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    return result;
}

int32_t httpCall(const std::string& url, const std::vector<std::string>& headerLines,
                 const std::string* body, std::string& responseBody, std::string& error,
                 uint32_t timeoutSeconds) {
    HttpResult result =
        httpRequest(url, headerLines, body, nullptr, 0, nullptr, timeoutSeconds, nullptr);
    responseBody = std::move(result.body);
    error = std::move(result.error);
    return result.status;
}
