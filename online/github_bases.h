#pragma once
// GitHub's base addresses (scheme and host, no trailing slash): the REST API, for the thumbnail
// repositories' tree listings and the emulators' release lookups, and the raw file host, for
// the cheat files and the picture downloads. Tests point them at a local server; both are safe
// to read from worker threads while the UI thread sets them.
#include <string>

namespace online {

extern const char* const defaultGithubApiBase;  // "https://api.github.com"
extern const char* const defaultGithubRawBase;  // "https://raw.githubusercontent.com"

// The API base in force.
std::string githubApiBase();
// Replaces the API base; https:// only (false, and the old base kept, otherwise); an empty text
// restores the default.
bool setGithubApiBase(const std::string& base);

// The raw file host in force.
std::string githubRawBase();
// Replaces the raw file host; https:// only (false, and the old base kept, otherwise); an empty
// text restores the default.
bool setGithubRawBase(const std::string& base);

}  // namespace online
