#pragma once
// Base address of the GitHub REST API (scheme and host, no trailing slash), used for the tree
// listings of the thumbnail repositories. Tests point it at a local server.
#include <string>

extern const char* const defaultGithubApiBase;  // "https://api.github.com"

// The base in force; defaultGithubApiBase until setGithubApiBase is called.
std::string githubApiBase();
// Replaces the base; an empty text restores the default.
void setGithubApiBase(const std::string& base);
