#pragma once
// The one HTTPS transport of every component: a request is described by an HttpRequest and made
// by httpRequest, or by an HttpSession when a run of requests should share its connections.
// Only https is spoken, redirects are followed on https alone (at most maxRedirects of them),
// and the server is always verified: against the certificates of sdmc:/config/quorvex/cacert.pem
// when that file exists (online/certificate_bundle.h), else the system store. A transfer slower
// than the low-speed limit for its whole span fails, so that no server can hold a worker (and with
// it the program's quit) by trickling bytes. The caller has done libcurl's global set-up (netInit).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;

namespace online {

extern const char* const cloudUserAgent;    // "Quorvex-Cloud/1"
extern const long cloudConnectSeconds;      // 10
extern const char* const noNetworkLibrary;  // "no network library"
extern const char* const serverSaidPrefix;  // "server said "
extern const long maxRedirects;             // 5
// The most a service's JSON (or other text) reply may hold: 4 MiB, far beyond any real one.
extern const int64_t jsonReplyLimit;
// Below this many bytes a second over the span below, a transfer fails as timed out.
extern const long defaultLowSpeedBytes;    // 100
extern const long defaultLowSpeedSeconds;  // 30

// Replaces the low-speed limit of every later transfer (tests shorten it); 0 or below for
// either restores both defaults.
void setLowSpeedLimit(long bytesPerSecond, long seconds);

struct HttpRequest {
    std::string url;
    // "" is GET, or POST when a body is given; "HEAD" asks for the headers alone; any other
    // method (e.g. "PATCH", "DELETE") is sent as it stands with the body chosen below.
    std::string method;
    // The body: exactly these bytes (NULs too; an empty text still makes a POST), else
    // bodyFileSize bytes read from bodyFile, that size announced in advance.
    const std::string* body = nullptr;
    FILE* bodyFile = nullptr;
    int64_t bodyFileSize = 0;
    // Where the answer goes: to answerSink when set (false from it ends the transfer), else to
    // answerFile when set, else into HttpResult::body.
    std::function<bool(const char* bytes, size_t length)> answerSink;
    FILE* answerFile = nullptr;
    // More answer bytes than this end the transfer, as does an announced length above it;
    // -1 is no cap. A HEAD request has none.
    int64_t answerLimit = -1;
    // Receives the fraction of the answer received so far, when its length is announced.
    std::atomic<float>* progress = nullptr;
    // Once set, the transfer ends at its next progress report (about once a second, also while
    // the server is silent).
    const std::atomic<bool>* stop = nullptr;
    // Whole lines ("Name: value"), sent in order; a caller that sends a body gives its own
    // Content-Type line.
    std::vector<std::string> headers;
    std::string userAgent = cloudUserAgent;
    long connectSeconds = cloudConnectSeconds;
    long totalSeconds = 0;  // bounds the whole request; 0 is no bound
    bool followRedirects = true;
};

// How a transfer ended.
enum class HttpEnd {
    completed,    // an answer arrived whole (of any status)
    unreachable,  // no connection: the name didn't resolve, or the connection was refused or
                  // timed out before it was made
    untrusted,    // the server couldn't be verified: its certificate isn't trusted (by
                  // cacert.pem when that is there), names another server, or the bundle is unusable
    failed,       // the connection failed after it was made: a broken handshake or transfer, or a
                  // later time-out
    tooLarge,     // the answer passed answerLimit
    stopped,      // the stop flag was set
    notKept,      // the answer file or sink took no more bytes
    outOfMemory,  // the answer couldn't grow in memory
};

struct HttpResult {
    int32_t status = 0;  // HTTP status of the last response; 0 when none arrived
    HttpEnd end = HttpEnd::failed;
    std::string body;  // the answer when it was kept in memory
    // Every response header of every response, by lower-case name, its value trimmed; the last
    // one of a name wins.
    std::map<std::string, std::string> headers;
    std::string contentType;  // the last response's Content-Type; "" when it had none
    // Empty on success; else libcurl's reason, or for a status of 400 and above the server's
    // own words (a JSON "error_summary", "message" or "error_description") or "server said N".
    std::string error;
    int64_t downloaded = 0;      // answer bytes received
    int64_t contentLength = -1;  // the announced answer length; -1 when none was announced
    int64_t answerLimit = -1;    // the request's answerLimit in force; -1 when none was

    // The value of a response header by its lower-case name; "" when none came.
    std::string header(const std::string& name) const;
};

// A run of requests that share one verified handle, so that requests to one host reuse their
// connection. Its requests are made one after another, on one thread.
class HttpSession {
public:
    // keepConnections false closes each connection after its request. `stop`, when given, is
    // the stop flag of every request that names none of its own: the run's owner ends them all.
    explicit HttpSession(bool keepConnections = true, const std::atomic<bool>* stop = nullptr);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpResult request(const HttpRequest& request);

private:
    CURL* handle_ = nullptr;
    bool keepConnections_;
    const std::atomic<bool>* stop_;
};

// One request in a session of its own.
HttpResult httpRequest(const HttpRequest& request);

// libcurl's percent-encoding: every byte but A-Z, a-z, 0-9, '-', '.', '_' and '~' becomes %XX;
// empty when libcurl gives nothing.
std::string urlEscape(const std::string& text);
// Splits one header line "Name: value" into its name, lower-cased, and its value without blanks
// before it and blanks, CR and LF after it. False for a line that holds no ':' or an empty name.
bool readHeaderLine(std::string_view line, std::string& name, std::string& value);

}  // namespace online
