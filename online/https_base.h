#pragma once
// The one test of an https address, and a base address (scheme and host, no trailing slash)
// that settings and tests replace while workers read it.
#include <mutex>
#include <string>

namespace online {

// Whether the address begins with "https://", the scheme in any letter case as URLs allow, and
// holds more than that.
bool isHttpsAddress(const std::string& address);

// A base address that starts as its default. Safe to read from any thread while another sets it.
class HttpsBase {
public:
    explicit HttpsBase(const char* defaultBase);
    HttpsBase(const HttpsBase&) = delete;
    HttpsBase& operator=(const HttpsBase&) = delete;

    std::string get() const;
    // Replaces the base; an empty text restores the default. An address that is not https is
    // refused (false) and the base in force stays.
    bool set(const std::string& base);

private:
    mutable std::mutex mutex_;
    const char* defaultBase_;
    std::string base_;
};

}  // namespace online
