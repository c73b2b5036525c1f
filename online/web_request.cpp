#include "online/web_request.h"

#include <curl/curl.h>

#include <new>

#include "online/certificate_bundle.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/json_text.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace online {

const char* const cloudUserAgent = "Quorvex-Cloud/1";
const long cloudConnectSeconds = 10;
const char* const noNetworkLibrary = "no network library";
const char* const serverSaidPrefix = "server said ";
const long maxRedirects = 5;
const int64_t jsonReplyLimit = int64_t{4} << 20;
const long defaultLowSpeedBytes = 100;
const long defaultLowSpeedSeconds = 30;

namespace {

// Read by every worker's transfer while a test may set them.
std::atomic<long> lowSpeedBytes{defaultLowSpeedBytes};
std::atomic<long> lowSpeedSeconds{defaultLowSpeedSeconds};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string errorFromStatus(int32_t status, const std::string& body) {
    // Dropbox's own form first, then Google's (also nested in an error object), then OAuth's.
    for (const char* key : {"error_summary", "message", "error_description"}) {
        std::string value = platform::jsonValue(body, key);
        if (!value.empty()) return value;
    }
    return serverSaidPrefix + std::to_string(status);
}

// The server was reached and couldn't be verified: its certificate (or the bundle that should
// vouch for it) was refused.
bool isVerificationFailure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_CRL_BADFILE ||
           code == CURLE_SSL_PINNEDPUBKEYNOTMATCH || code == CURLE_SSL_INVALIDCERTSTATUS;
}

// What the callbacks of one transfer share.
struct Transfer {
    const HttpRequest& request;
    HttpResult& result;
    int64_t limit;                  // -1: none
    const std::atomic<bool>* stop;  // the request's, else its session's; may be null
    int64_t received = 0;
    HttpEnd abort = HttpEnd::failed;  // why a callback ended the transfer, when one did
};

// libcurl is C: nothing may be thrown through it, so an answer that can't grow ends the transfer.
size_t takeAnswer(char* data, size_t size, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.limit >= 0 && transfer.received + static_cast<int64_t>(length) > transfer.limit) {
        transfer.abort = HttpEnd::tooLarge;
        return 0;
    }
    const HttpRequest& request = transfer.request;
    bool kept = true;
    if (request.answerSink) {
        kept = request.answerSink(data, length);
    } else if (request.answerFile) {
        kept = std::fwrite(data, 1, length, request.answerFile) == length;
    } else {
        try {
            transfer.result.body.append(data, length);
        } catch (const std::bad_alloc&) {
            transfer.abort = HttpEnd::outOfMemory;
            return 0;
        }
    }
    if (!kept) {
        transfer.abort = HttpEnd::notKept;
        return 0;
    }
    transfer.received += static_cast<int64_t>(length);
    return length;
}

size_t takeHeader(char* line, size_t size, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    std::string name;
    std::string value;
    if (readHeaderLine(std::string_view(line, size * count), name, value)) {
        transfer.result.headers[name] = std::move(value);
    }
    return size * count;
}

size_t giveBody(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, 1, size * count, static_cast<FILE*>(file));
}

int reportProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    const HttpRequest& request = transfer.request;
    if (transfer.stop && transfer.stop->load()) {
        transfer.abort = HttpEnd::stopped;
        return 1;
    }
    if (transfer.limit >= 0 && total > transfer.limit) {
        transfer.abort = HttpEnd::tooLarge;
        return 1;
    }
    if (request.progress && total > 0) {
        request.progress->store(static_cast<float>(static_cast<double>(now) / total));
    }
    return 0;
}

// The rule for every handle: https alone, redirects kept on https, the server verified.
void verify(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // The bundle goes as its bytes, read through the platform's own file call: libcurl opens a
    // named file in the ANSI code page on Windows, which can't name a data folder below a user
    // name such as "Müller" or "山田".
    platform::FileStat status;
    if (platform::statPath(platform::kCaCertFile, &status) == 0) {
        // A bundle that can't be read whole is set all the same, as what was read: it trusts
        // less, never more. Its certificates alone go, written alike for either TLS library.
        std::string bundle;
        // The full Mozilla bundle is some 200 KB; what isn't a plain file of a few megabytes
        // trusts nothing.
        platform::readWholeFile(platform::kCaCertFile, bundle, 16 * 1024 * 1024);
        bundle = certificateBlocks(bundle);
        curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
    // Otherwise libcurl's own default bundle is the system store; the native-store option is a
    // Windows-only switch and stays off.
}

}  // namespace

void setLowSpeedLimit(long bytesPerSecond, long seconds) {
    const bool reset = bytesPerSecond <= 0 || seconds <= 0;
    lowSpeedBytes = reset ? defaultLowSpeedBytes : bytesPerSecond;
    lowSpeedSeconds = reset ? defaultLowSpeedSeconds : seconds;
}

std::string HttpResult::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

HttpSession::HttpSession(bool keepConnections, const std::atomic<bool>* stop)
    : keepConnections_(keepConnections), stop_(stop) {}

HttpSession::~HttpSession() {
    if (handle_) curl_easy_cleanup(handle_);
}

HttpResult HttpSession::request(const HttpRequest& request) {
    HttpResult result;
    if (!handle_) handle_ = curl_easy_init();
    if (!handle_) {
        result.error = noNetworkLibrary;
        return result;
    }
    // A reset keeps the handle's open connections; every option is set anew for this request.
    curl_easy_reset(handle_);
    CURL* handle = handle_;
    verify(handle);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    // Debian's libcurl follows without end by default: a server that redirects to itself would
    // be asked again and again.
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, request.connectSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.totalSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds.load());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    // Time-outs by signal would hit whichever thread the UI or a worker happens to be.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (!keepConnections_) curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());

    curl_slist* headers = nullptr;
    for (const std::string& line : request.headers) {
        curl_slist* longer = curl_slist_append(headers, line.c_str());
        if (!longer) {
            curl_slist_free_all(headers);
            result.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
            return result;
        }
        headers = longer;
    }
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    const bool head = request.method == "HEAD";
    if (head) {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (!request.method.empty()) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // The length is passed, so the body may hold NUL bytes.
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    } else if (request.bodyFile) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, giveBody);
        curl_easy_setopt(handle, CURLOPT_READDATA, request.bodyFile);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.bodyFileSize));
    }

    // A HEAD reply announces the body it would send; no cap applies to that.
    Transfer transfer{request, result, head ? -1 : request.answerLimit,
                      request.stop ? request.stop : stop_};
    result.answerLimit = transfer.limit;
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, takeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, takeAnswer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (transfer.limit >= 0) {
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(transfer.limit));
    }
    if (request.progress || transfer.stop || transfer.limit >= 0) {
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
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
    // Both stay zero while no connection was made, so a time-out came before the server was
    // reached; a connection kept from an earlier request has only the second.
    curl_off_t connectedAfter = 0;
    curl_off_t readyAfter = 0;
    curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectedAfter);
    curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &readyAfter);
    curl_off_t announced = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK) {
        result.contentLength = announced;
    }
    char* type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        result.contentType = type;
    }
    curl_slist_free_all(headers);
    // The handle keeps no pointer into this call's texts past its reset.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);

    if (code == CURLE_OK) {
        result.end = HttpEnd::completed;
        if (result.status >= 400) result.error = errorFromStatus(result.status, result.body);
    } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
               code == CURLE_COULDNT_CONNECT ||
               (code == CURLE_OPERATION_TIMEDOUT && connectedAfter == 0 && readyAfter == 0)) {
        result.end = HttpEnd::unreachable;
        result.error = curl_easy_strerror(code);
    } else if (isVerificationFailure(code)) {
        result.end = HttpEnd::untrusted;
        result.error = curl_easy_strerror(code);
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        result.end = HttpEnd::tooLarge;
        result.error = curl_easy_strerror(code);
    } else {
        result.end = transfer.abort;
        // A callback's refusal reaches libcurl as a write error or an abort; the reason is ours.
        CURLcode reason = code;
        if (transfer.abort == HttpEnd::outOfMemory) reason = CURLE_OUT_OF_MEMORY;
        if (transfer.abort == HttpEnd::tooLarge) reason = CURLE_FILESIZE_EXCEEDED;
        result.error = curl_easy_strerror(reason);
    }
    return result;
}

HttpResult httpRequest(const HttpRequest& request) {
    HttpSession session;
    return session.request(request);
}

std::string urlEscape(const std::string& text) {
    // libcurl has ignored the handle here since 7.82.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped) return "";
    std::string result = escaped;
    curl_free(escaped);
    return result;
}

bool readHeaderLine(std::string_view line, std::string& name, std::string& value) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    name = platform::lowerCased(std::string(line.substr(0, colon)));
    size_t begin = colon + 1;
    size_t end = line.size();
    while (begin < end && isBlank(line[begin])) ++begin;
    while (end > begin &&
           (isBlank(line[end - 1]) || line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    value.assign(line.substr(begin, end - begin));
    return true;
}

}  // namespace online
