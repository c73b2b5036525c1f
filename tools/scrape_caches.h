#pragma once
// The two process-wide memories of box-art jobs that found no picture: the missing cache (the
// database has no such name) and the retry cache (a source could not be reached). Automatic
// runs leave such jobs out for 30 and 3 days. Both outlive the UI session.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "tools/scrape_job.h"

namespace tools {

using ScrapeCache = std::map<std::string, int32_t>;  // cache key -> seconds since 1970

// Guards both maps and both files; no other lock is taken while it is held.
extern std::mutex scrapeCacheMutex;

extern const int32_t missingSkipSeconds;  // 2,592,000: 30 days
extern const int32_t retrySkipSeconds;    // 259,200: 3 days
// Snap misses stored up to this time (2026-12-08 05:07:06 UTC) never skip a job.
extern const int32_t snapMissesIgnoredUntil;  // 1796706426

// artName TAB kind TAB title.
std::string scrapeCacheKey(const ScrapeJob& job);
// The process-wide maps, read from their files on the first call of the process. The caller
// holds scrapeCacheMutex.
ScrapeCache& loadMissingCache();
ScrapeCache& loadRetryCache();
// Whether an automatic run leaves the job out at time `now`; takes scrapeCacheMutex.
bool shouldSkipScrape(const ScrapeJob& job, int64_t now);
// Rewrites both files whole (retry first, then missing); the caller holds scrapeCacheMutex.
void saveScrapeCaches();

// The file form: one "key TAB time" line per entry in key order. Reading splits each line at
// its last TAB (a title may hold TABs), skips lines without one, and lets a later line win.
void readScrapeCache(const std::string& text, ScrapeCache& cache);
std::string scrapeCacheText(const ScrapeCache& cache);

// Empties both maps and has the next use read the files again; for tests, which give every
// case its own data folder within one process.
void forgetScrapeCaches();

}  // namespace tools
