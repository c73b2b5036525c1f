#pragma once
// Base address of GitHub's raw file host (scheme and host, no trailing slash), shared by the
// cheat files and the picture downloads. Tests point it at a local server.
#include <string>

extern const char* const defaultGithubRawBase;  // "https://raw.githubusercontent.com"

// The base in force; defaultGithubRawBase until setGithubRawBase is called.
std::string githubRawBase();
// Replaces the base; an empty text restores the default.
void setGithubRawBase(const std::string& base);
