#pragma once
// Base addresses of the Quorvex web service: settings that tests point at a local server.
// Only https addresses are taken. Safe to read from worker threads while the UI thread sets them.
#include <string>

namespace online {

extern const char* const defaultSiteBase;     // "https://quorvex.app"
extern const char* const defaultAccountBase;  // "https://quorvex.app/api/account/"
extern const char* const accountApiVariable;  // "QUORVEX_ACCOUNT_API"

// The web site: scheme and host, no trailing slash; paths such as "/api/cloud-config" are
// appended to it. defaultSiteBase until set.
std::string siteBase();
// Replaces the site base; an empty text restores the default. An address that does not begin
// with "https://" is refused (false) and the base in force stays.
bool setSiteBase(const std::string& base);

// The built-in base of the account's own requests, ending in '/' ("start", "pair/<id>", "sync",
// "signout" and "delete" are appended directly). defaultAccountBase until set; same rules as
// setSiteBase.
std::string builtInAccountBase();
bool setBuiltInAccountBase(const std::string& base);

// The base of the account's own requests: QUORVEX_ACCOUNT_API when it is set and not empty,
// unchanged, else builtInAccountBase(). Read anew on every call. Every other request of the web
// service (drive token, saves index, link relay, cloud configuration, reports) stays on siteBase.
std::string accountApiBase();

// The host of an address, with its port when it names one: what follows "://" (or the start,
// without one) up to the next '/': "quorvex.app" for "https://quorvex.app/api/account/".
std::string addressHost(const std::string& address);

}  // namespace online
