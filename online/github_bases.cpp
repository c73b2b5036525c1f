#include "online/github_bases.h"

#include "online/https_base.h"

namespace online {

const char* const defaultGithubApiBase = "https://api.github.com";
const char* const defaultGithubRawBase = "https://raw.githubusercontent.com";

namespace {

// Worker threads read the bases while the UI thread may still set them.
HttpsBase apiBase(defaultGithubApiBase);
HttpsBase rawBase(defaultGithubRawBase);

}  // namespace

std::string githubApiBase() {
    return apiBase.get();
}

bool setGithubApiBase(const std::string& newBase) {
    return apiBase.set(newBase);
}

std::string githubRawBase() {
    return rawBase.get();
}

bool setGithubRawBase(const std::string& newBase) {
    return rawBase.set(newBase);
}

}  // namespace online
