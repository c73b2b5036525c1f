#pragma once
// libcurl easy handles that only speak verified HTTPS.
#include <curl/curl.h>

#include <string>

// A handle for HTTPS alone (redirects followed, but only to https), the server always verified:
// against sdmc:/config/quorvex/cacert.pem when that file exists, else the system store.
// Null when libcurl gives no handle.
CURL* openSecureHandle(const char* userAgent, long connectSeconds, long totalSeconds);
// libcurl's percent-encoding: every byte but A-Z, a-z, 0-9, '-', '.', '_' and '~' becomes %XX.
std::string urlEscape(CURL* handle, const std::string& text);
