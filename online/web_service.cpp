#include "online/web_service.h"

#include <cstdlib>
#include <mutex>

#include "platform/text_utils.h"

namespace online {

const char* const defaultSiteBase = "https://quorvex.app";
const char* const defaultAccountBase = "https://quorvex.app/api/account/";
const char* const accountApiVariable = "QUORVEX_ACCOUNT_API";

namespace {

// Worker threads read the bases while the UI thread may still set them.
std::mutex baseMutex;
std::string site = defaultSiteBase;
std::string account = defaultAccountBase;

bool isHttps(const std::string& base) {
    return platform::lowerCased(base.substr(0, 8)) == "https://" && base.size() > 8;
}

bool setBase(std::string& target, const std::string& base, const char* fallback) {
    if (!base.empty() && !isHttps(base)) return false;
    std::lock_guard<std::mutex> lock(baseMutex);
    target = base.empty() ? fallback : base;
    return true;
}

}  // namespace

std::string siteBase() {
    std::lock_guard<std::mutex> lock(baseMutex);
    return site;
}

bool setSiteBase(const std::string& base) {
    return setBase(site, base, defaultSiteBase);
}

std::string builtInAccountBase() {
    std::lock_guard<std::mutex> lock(baseMutex);
    return account;
}

bool setBuiltInAccountBase(const std::string& base) {
    return setBase(account, base, defaultAccountBase);
}

std::string accountApiBase() {
    // Taken as it stands: a value that is not https fails at the request, which only speaks
    // https, rather than quietly sending a test run's traffic to the real service.
    const char* override = std::getenv(accountApiVariable);
    if (override && *override) return override;
    return builtInAccountBase();
}

std::string addressHost(const std::string& address) {
    const size_t scheme = address.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = address.find('/', start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace online
