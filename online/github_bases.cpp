#include "online/github_bases.h"

#include <mutex>

#include "platform/text_utils.h"

namespace online {

const char* const defaultGithubApiBase = "https://api.github.com";
const char* const defaultGithubRawBase = "https://raw.githubusercontent.com";

namespace {

// Worker threads read the bases while the UI thread may still set them.
std::mutex baseMutex;
std::string apiBase = defaultGithubApiBase;
std::string rawBase = defaultGithubRawBase;

bool isHttpsOrEmpty(const std::string& base) {
    return base.empty() ||
           (base.size() > 8 && platform::lowerCased(base.substr(0, 8)) == "https://");
}

}  // namespace

std::string githubApiBase() {
    std::lock_guard<std::mutex> lock(baseMutex);
    return apiBase;
}

bool setGithubApiBase(const std::string& newBase) {
    if (!isHttpsOrEmpty(newBase)) return false;
    std::lock_guard<std::mutex> lock(baseMutex);
    apiBase = newBase.empty() ? defaultGithubApiBase : newBase;
    return true;
}

std::string githubRawBase() {
    std::lock_guard<std::mutex> lock(baseMutex);
    return rawBase;
}

bool setGithubRawBase(const std::string& newBase) {
    if (!isHttpsOrEmpty(newBase)) return false;
    std::lock_guard<std::mutex> lock(baseMutex);
    rawBase = newBase.empty() ? defaultGithubRawBase : newBase;
    return true;
}

}  // namespace online
