#include "tools/github_api_base.h"

#include <mutex>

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

void setGithubApiBase(const std::string& newBase) {
    std::lock_guard<std::mutex> lock(baseMutex);
    base = newBase.empty() ? defaultGithubApiBase : newBase;
}
