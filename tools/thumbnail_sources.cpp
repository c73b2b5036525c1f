#include "tools/thumbnail_sources.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "online/github_api_base.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/file_shims.h"
#include "tools/github_raw_base.h"

const char* const thumbCacheDirectory = "sdmc:/config/quorvex/cache/thumbs";
const long thumbListFreshSeconds = 2592000;
const long pictureTimeoutSeconds = 25;
const long proxyListTimeoutSeconds = 60;
const long treeListTimeoutSeconds = 90;

namespace {

// A whole repository's tree listing is a few megabytes; a body beyond this is no listing.
const size_t listBodyCap = 64u << 20;

using NameLists = std::map<std::string, std::vector<std::string>>;

size_t appendListBody(void* data, size_t size, size_t count, void* target) {
    std::string* text = static_cast<std::string*>(target);
    if (text->size() + size * count > listBodyCap) return 0;
    text->append(static_cast<const char*>(data), size * count);
    return size * count;
}

// One list request on the run's handle; the body is collected in memory. The status, or 0 when
// the transfer failed.
long fetchListBody(CURL* handle, const std::string& url, long timeoutSeconds, std::string& body) {
    body.clear();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendListBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, pictureTimeoutSeconds);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return code == CURLE_OK ? status : 0;
}

bool endsWithPng(const std::string& value) {
    return value.size() > 4 && value.compare(value.size() - 4, 4, ".png") == 0;
}

size_t countNames(const NameLists& lists) {
    size_t count = 0;
    for (const auto& [folder, names] : lists) count += names.size();
    return count;
}

void readProxyList(const std::string& body, NameLists& lists) {
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t slash = line.find('/');
        if (slash == std::string::npos || slash + 1 >= line.size()) continue;
        lists[line.substr(0, slash)].push_back(line.substr(slash + 1));
    }
}

// Every value of the key "path" in a tree reply, in order.
std::vector<std::string> pathValues(const std::string& body) {
    static const char key[] = "\"path\":";
    std::vector<std::string> values;
    size_t at = 0;
    while ((at = body.find(key, at)) != std::string::npos) {
        size_t quote = body.find('"', at + sizeof key - 1);
        if (quote == std::string::npos) break;
        values.push_back(jsonString(body, quote));
        at = quote;
    }
    return values;
}

// A truncated recursive listing: each kind's own sub-tree is listed instead.
void readSubTrees(CURL* handle, const std::string& repositoryUrl, const std::string& body,
                  NameLists& lists) {
    static const char shaKey[] = "\"sha\":\"";
    for (const char* kind : thumbKinds) {
        const std::string pathText = std::string("\"path\":\"") + kind + "\"";
        const size_t path = body.find(pathText);
        if (path == std::string::npos) continue;
        const size_t sha = body.find(shaKey, path + pathText.size());
        if (sha == std::string::npos) continue;
        const std::string id = body.substr(sha + sizeof shaKey - 1, 40);
        std::string subTree;
        if (fetchListBody(handle, repositoryUrl + "/git/trees/" + id, treeListTimeoutSeconds,
                          subTree) == 0) {
            continue;
        }
        // Whatever the status: an error reply simply holds no picture paths.
        for (const std::string& value : pathValues(subTree)) {
            if (endsWithPng(value)) lists[kind].push_back(value.substr(0, value.size() - 4));
        }
    }
}

void readTreeListing(CURL* handle, const std::string& repositoryUrl, std::string& body,
                     NameLists& lists) {
    if (body.find("\"truncated\":true") != std::string::npos) {
        readSubTrees(handle, repositoryUrl, body, lists);
        body.clear();
    }
    for (const std::string& value : pathValues(body)) {
        const size_t slash = value.find('/');
        if (slash == std::string::npos || !endsWithPng(value)) continue;
        lists[value.substr(0, slash)].push_back(
            value.substr(slash + 1, value.size() - 4 - slash - 1));
    }
}

// Writes one kind's list beside its cache file and renames it over; a ".part" file that cannot
// be written leaves the previous cache in use.
void writeListCache(const std::string& cachePath, const std::vector<std::string>& names) {
    const std::string temporary = cachePath + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return;
    bool written = true;
    for (const std::string& name : names) {
        written = written && std::fwrite(name.data(), 1, name.size(), file) == name.size() &&
                  std::fputc('\n', file) != EOF;
    }
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || platform::renamePath(temporary.c_str(), cachePath.c_str()) != 0) {
        platform::removePath(temporary.c_str());
    }
}

bool isFresh(const std::string& cachePath) {
    platform::FileStat status;
    if (platform::statPath(cachePath.c_str(), &status) != 0) return false;
    const int64_t age = static_cast<int64_t>(std::time(nullptr)) - status.mtime;
    return age < thumbListFreshSeconds && status.size > 0;
}

void readListCache(const std::string& cachePath, ThumbIndex& index) {
    FILE* file = platform::openFile(cachePath.c_str(), "rb");
    if (!file) return;
    std::string text;
    char buffer[65536];
    size_t length;
    while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, length);
    std::fclose(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        index.addName(text.substr(start, stop - start));
        start = end + 1;
    }
}

void appendUtf8(std::string& out, unsigned unit) {
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithImageType(const char* type) {
    return type && std::strncmp(type, "image/", 6) == 0;
}

bool fileHasPictureSignature(const std::string& path) {
    FILE* file = platform::openFile(path.c_str(), "rb");
    if (!file) return false;
    unsigned char head[8] = {};
    const size_t length = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return hasPictureSignature(head, length);
}

}  // namespace

std::string thumbRepositoryName(const std::string& artName) {
    std::string name = artName;
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

std::string thumbListCachePath(const std::string& directory, const ScrapeJob& job,
                               const std::string& kind) {
    return directory + "/" + job.artName + " - " + kind + ".txt";
}

void makeDirs(const std::string& path) {
    for (size_t slash = path.find('/', 6); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        platform::makeDir(path.substr(0, slash).c_str(), 0777);
    }
    platform::makeDir(path.c_str(), 0777);
}

std::string jsonString(const std::string& text, size_t& position) {
    std::string value;
    size_t at = position + 1;
    while (at < text.size() && text[at] != '"') {
        const char c = text[at];
        if (c != '\\' || at + 1 >= text.size()) {
            value.push_back(c);
            ++at;
            continue;
        }
        const char escaped = text[at + 1];
        if (escaped == 'u' && at + 5 < text.size()) {
            unsigned unit = 0;
            bool valid = true;
            for (size_t i = 0; i < 4; ++i) {
                const int digit = hexDigit(text[at + 2 + i]);
                valid = valid && digit >= 0;
                unit = unit * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
            }
            // Not a code unit at all: the letters are kept as they stand.
            if (!valid) {
                value.push_back('u');
                at += 2;
                continue;
            }
            appendUtf8(value, unit);
            at += 6;
            continue;
        }
        value.push_back(escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped);
        at += 2;
    }
    position = at;
    return value;
}

bool hasPictureSignature(const unsigned char* bytes, size_t length) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= sizeof png && std::memcmp(bytes, png, sizeof png) == 0) return true;
    return length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

void fetchThumbList(CURL* handle, const ScrapeJob& job, const std::string& kind,
                    ThumbIndex& index) {
    const std::string cachePath = thumbListCachePath(thumbCacheDirectory, job, kind);
    if (!isFresh(cachePath)) {
        const std::string repository = urlEscape(handle, thumbRepositoryName(job.artName));
        NameLists lists;
        std::string body;
        if (fetchListBody(handle, siteBase() + "/api/thumbs/list/" + repository,
                          proxyListTimeoutSeconds, body) == 200) {
            readProxyList(body, lists);
        }
        if (countNames(lists) == 0) {
            lists.clear();
            const std::string repositoryUrl =
                githubApiBase() + "/repos/libretro-thumbnails/" + repository;
            if (fetchListBody(handle, repositoryUrl + "/git/trees/master?recursive=1",
                              treeListTimeoutSeconds, body) == 200) {
                readTreeListing(handle, repositoryUrl, body, lists);
            }
        }
        if (countNames(lists) > 0) {
            makeDirs(thumbCacheDirectory);
            for (const char* eachKind : thumbKinds) {
                writeListCache(thumbListCachePath(thumbCacheDirectory, job, eachKind),
                               lists[eachKind]);
            }
        }
    }
    readListCache(cachePath, index);
}

bool downloadToFile(CURL* handle, const std::string& url, const std::string& path) {
    const std::string temporary = path + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return false;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(handle);
    const bool closed = std::fclose(file) == 0;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
    // An error page served as an image, or a body cut short at the start, must not become the
    // game's picture: the picture loader would fail on it for good.
    const bool saved = code == CURLE_OK && closed && status == 200 && startsWithImageType(type) &&
                       fileHasPictureSignature(temporary) &&
                       platform::renamePath(temporary.c_str(), path.c_str()) == 0;
    if (!saved) platform::removePath(temporary.c_str());
    return saved;
}

bool downloadThumbnail(const ThumbDownload& context, const std::string& name,
                       const std::string& kindOverride) {
    const ScrapeJob& job = *context.job;
    const std::string kind = kindOverride.empty() ? job.kind : kindOverride;
    const std::string repository = urlEscape(context.handle, thumbRepositoryName(job.artName));
    const std::string rawUrl = githubRawBase() + "/libretro-thumbnails/" + repository + "/master/" +
                               kind + "/" + urlEscape(context.handle, name) + ".png";
    int pauseMs = context.firstPauseMs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (context.stopRequested->load()) return false;
        if (downloadToFile(context.handle, rawUrl, job.path)) return true;
        long status = 0;
        curl_easy_getinfo(context.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status == 404) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        pauseMs *= 2;
    }
    const std::string proxyUrl = siteBase() + "/api/thumbs/img/" + repository + "/" + kind + "/" +
                                 urlEscape(context.handle, name + ".png");
    if (context.stopRequested->load()) return false;
    return downloadToFile(context.handle, proxyUrl, job.path);
}
