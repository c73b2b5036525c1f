#include "online/github_api_base.h"

#include <mutex>

#include "platform/text_utils.h"

const char* const defaultGithubApiBase = "https://api.github.com";

namespace {

// Worker threads read the base while the UI thread may still set it.
std::mutex baseMutex;
std::string base = defaultGithubApiBase;

}  // namespace

std::string githubApiBase() {
    std::lock_guard<std::mutex> lock(baseMutex);
    return base;
}

bool setGithubApiBase(const std::string& newBase) {
    if (!newBase.empty() &&
        (newBase.size() <= 8 || platform::lowerCased(newBase.substr(0, 8)) != "https://")) {
        return false;
    }
    std::lock_guard<std::mutex> lock(baseMutex);
    base = newBase.empty() ? defaultGithubApiBase : newBase;
    return true;
}
