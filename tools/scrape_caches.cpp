#include "tools/scrape_caches.h"

#include <cstdio>
#include <cstdlib>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "tools/thumbnail_sources.h"

namespace tools {

std::mutex scrapeCacheMutex;

const int32_t missingSkipSeconds = 2592000;
const int32_t retrySkipSeconds = 259200;
const int32_t snapMissesIgnoredUntil = 1796706426;

namespace {

struct LoadedCache {
    ScrapeCache map;
    bool loaded = false;
    // The file is there but couldn't be read (not a plain file, beyond its bound, its
    // permissions): it is never written over.
    bool unreadable = false;
};

LoadedCache missing;
LoadedCache retry;

// A leading sign, then digits up to the first other byte; no digits give 0.
int32_t leadingNumber(const std::string& text) {
    return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

ScrapeCache& load(LoadedCache& cache, const char* path) {
    if (!cache.loaded) {
        cache.loaded = true;
        // A line per game that was looked for: some megabytes for the largest libraries.
        std::string text;
        cache.unreadable = platform::readStoredText(path, text, 64 * 1024 * 1024).found ==
                           platform::FileFound::unreadable;
        readScrapeCache(text, cache.map);
    }
    return cache.map;
}

// A ".part" file that cannot be written leaves the previous file in use; the map stays in
// memory and is written again after the next run that changes it.
void writeWhole(const char* path, const std::string& text) {
    const std::string temporary = std::string(path) + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || platform::renamePath(temporary.c_str(), path) != 0) {
        platform::removePath(temporary.c_str());
    }
}

}  // namespace

std::string scrapeCacheKey(const ScrapeJob& job) {
    return job.artName + "\t" + job.kind + "\t" + job.title;
}

ScrapeCache& loadMissingCache() {
    return load(missing, platform::kBoxArtMissingFile);
}

ScrapeCache& loadRetryCache() {
    return load(retry, platform::kBoxArtRetryFile);
}

void readScrapeCache(const std::string& text, ScrapeCache& cache) {
    platform::forEachLine(text, [&](std::string_view line) {
        const size_t tab = line.rfind('\t');
        if (tab == std::string_view::npos) return;
        cache[std::string(line.substr(0, tab))] = leadingNumber(std::string(line.substr(tab + 1)));
    });
}

std::string scrapeCacheText(const ScrapeCache& cache) {
    std::string text;
    for (const auto& [key, time] : cache) {
        // A title with a line break (file names may hold one) would split into lines that read
        // back as other keys; such an entry is kept in memory only.
        if (key.find_first_of("\r\n") != std::string::npos) continue;
        text += key;
        text += '\t';
        text += std::to_string(time);
        text += '\n';
    }
    return text;
}

bool shouldSkipScrape(const ScrapeJob& job, int64_t now) {
    std::lock_guard<std::mutex> lock(scrapeCacheMutex);
    const std::string key = scrapeCacheKey(job);
    const ScrapeCache& missingMap = loadMissingCache();
    const auto miss = missingMap.find(key);
    if (miss != missingMap.end()) {
        if (job.kind == snapsKind && miss->second <= snapMissesIgnoredUntil) return false;
        if (now - miss->second < missingSkipSeconds) return true;
    }
    const ScrapeCache& retryMap = loadRetryCache();
    const auto again = retryMap.find(key);
    return again != retryMap.end() && now - again->second < retrySkipSeconds;
}

void saveScrapeCaches() {
    makeDirs(platform::kCacheFolder);
    const ScrapeCache& retryMap = loadRetryCache();
    if (!retry.unreadable) writeWhole(platform::kBoxArtRetryFile, scrapeCacheText(retryMap));
    const ScrapeCache& missingMap = loadMissingCache();
    if (!missing.unreadable) writeWhole(platform::kBoxArtMissingFile, scrapeCacheText(missingMap));
}

void forgetScrapeCaches() {
    std::lock_guard<std::mutex> lock(scrapeCacheMutex);
    missing = LoadedCache();
    retry = LoadedCache();
}

}  // namespace tools
