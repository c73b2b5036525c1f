#pragma once
// Where the store fetches from: settings that tests point at local servers. Only https
// addresses are taken. Safe to read from the store's worker while the UI thread sets them.
#include <cstdint>
#include <string>
#include <vector>

#include "online/github_bases.h"  // githubApiBase, setGithubApiBase

namespace store {

extern const char* const defaultBuildbotBase;      // "https://buildbot.libretro.com"
extern const char* const defaultSevenZipSiteBase;  // "https://www.7-zip.org"
// The SHA-256 that 7-Zip's stand-alone extractor must have before it is run: 64 hexadecimal
// digits, or "" (the shipped value), under which no extractor is ever run.
extern const char* const defaultSevenZipExtractorSha256;
// The largest body or file one store transfer may bring: 1 GiB.
extern const int64_t defaultStoreDownloadLimit;
// The most one download may unpack to, all its files together: 4 GiB.
extern const int64_t defaultStoreUnpackLimit;

// The libretro buildbot: scheme and host, no trailing slash. defaultBuildbotBase until set; an
// empty text restores the default; an address that is not https is refused (false).
std::string buildbotBase();
bool setBuildbotBase(const std::string& base);

// The 7-Zip project's download site, where its stand-alone extractor lies under "/a/": as
// buildbotBase.
std::string sevenZipSiteBase();
bool setSevenZipSiteBase(const std::string& base);
// The SHA-256 (hexadecimal, any letter case) the extractor must match. "" restores the default;
// a text that is not 64 hexadecimal digits is refused (false).
std::string sevenZipExtractorSha256();
bool setSevenZipExtractorSha256(const std::string& hex);

// The download locations that a catalog module of kind "url" may name: address prefixes, each
// beginning with "https://" and ending in '/'. Until set: the download area of the Dolphin
// project, the PPSSPP site, the Mednafen site and the download area of ScummVM.
std::vector<std::string> allowedDownloadPrefixes();
// Replaces the list; an empty list restores the default one. Refused (false, list unchanged)
// when an entry does not begin with "https://" or does not end in '/'.
bool setAllowedDownloadPrefixes(const std::vector<std::string>& prefixes);

// The size cap of one transfer, in bytes; a value of 0 or below restores the default.
int64_t storeDownloadLimit();
void setStoreDownloadLimit(int64_t bytes);
// The cap on what one download unpacks to, in bytes; a value of 0 or below restores the default.
int64_t storeUnpackLimit();
void setStoreUnpackLimit(int64_t bytes);

}  // namespace store
