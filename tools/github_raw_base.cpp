#include "tools/github_raw_base.h"

#include <mutex>

const char* const defaultGithubRawBase = "https://raw.githubusercontent.com";

namespace {

// Worker threads read the base while the UI thread may still set it.
std::mutex baseMutex;
std::string base = defaultGithubRawBase;

}  // namespace

std::string githubRawBase() {
    std::lock_guard<std::mutex> lock(baseMutex);
    return base;
}

void setGithubRawBase(const std::string& newBase) {
    std::lock_guard<std::mutex> lock(baseMutex);
    base = newBase.empty() ? defaultGithubRawBase : newBase;
}
