#include "online/web_service.h"

#include <cstdlib>

#include "online/https_base.h"

namespace online {

const char* const defaultSiteBase = "https://quorvex.app";
const char* const defaultAccountBase = "https://quorvex.app/api/account/";
const char* const accountApiVariable = "QUORVEX_ACCOUNT_API";

namespace {

// Worker threads read the bases while the UI thread may still set them.
HttpsBase site(defaultSiteBase);
HttpsBase account(defaultAccountBase);

}  // namespace

std::string siteBase() {
    return site.get();
}

bool setSiteBase(const std::string& base) {
    return site.set(base);
}

std::string builtInAccountBase() {
    return account.get();
}

bool setBuiltInAccountBase(const std::string& base) {
    return account.set(base);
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
