#include "tools/secure_handle.h"

#include "platform/file_shims.h"
#include "platform/path_mapping.h"

namespace {

const char* const caFile = "sdmc:/config/quorvex/cacert.pem";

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
