#pragma once
// Base address of the GitHub REST API (scheme and host, no trailing slash): the thumbnail
// repositories' tree listings and the emulators' release lookups. Tests point it at a local
// server.
#include <string>

extern const char* const defaultGithubApiBase;  // "https://api.github.com"

// The base in force; safe to read from worker threads.
std::string githubApiBase();
// Replaces the base; https:// only (false, and the old base kept, otherwise); an empty text
// restores the default.
bool setGithubApiBase(const std::string& base);
