#include "tools/thumbnail_sources.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "library/art_names.h"
#include "online/github_bases.h"
#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/picture_header.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace tools {

const long thumbListFreshSeconds = 2592000;
const long pictureTimeoutSeconds = 25;
const long proxyListTimeoutSeconds = 60;
const long treeListTimeoutSeconds = 90;

namespace {

const char* const pictureUserAgent = "Quorvex/0.9";
const long pictureConnectSeconds = 8;
// A whole repository's tree listing is a few megabytes; a body beyond this is no listing.
const int64_t listBodyCap = 64 << 20;
// A thumbnail is some hundred kilobytes: a body past this one is stopped at once.
const int64_t pictureBodyCap = 20 << 20;

using NameLists = std::map<std::string, std::vector<std::string>>;

online::HttpRequest pictureRequest(const std::string& url, long timeoutSeconds) {
    online::HttpRequest request;
    request.url = url;
    request.userAgent = pictureUserAgent;
    request.connectSeconds = pictureConnectSeconds;
    request.totalSeconds = timeoutSeconds;
    return request;
}

ServerReach reachOf(online::HttpEnd end) {
    if (end == online::HttpEnd::unreachable) return ServerReach::unreachable;
    if (end == online::HttpEnd::untrusted) return ServerReach::untrusted;
    return ServerReach::answered;
}

// Whether a run may go on asking: nothing has cut it yet.
bool going(const ScrapeConditions* conditions) {
    return !conditions || conditions->cut() == ScrapeCut::none;
}

// One list request in the run's session; the body is collected in memory. The status, or 0
// when the transfer failed.
long fetchListBody(online::HttpSession& session, const std::string& url, long timeoutSeconds,
                   std::string& body, ThumbSource source, ScrapeConditions* conditions) {
    online::HttpRequest request = pictureRequest(url, timeoutSeconds);
    request.answerLimit = listBodyCap;
    online::HttpResult result = session.request(request);
    if (conditions) conditions->noteRequest(source, reachOf(result.end));
    body = std::move(result.body);
    return result.end == online::HttpEnd::completed ? result.status : 0;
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
    platform::forEachLine(body, [&](std::string_view line) {
        const size_t slash = line.find('/');
        if (slash == std::string_view::npos || slash + 1 >= line.size()) return;
        lists[std::string(line.substr(0, slash))].emplace_back(line.substr(slash + 1));
    });
}

// Every value of the key "path" in a tree reply, in order.
std::vector<std::string> pathValues(const std::string& body) {
    static const char key[] = "\"path\":";
    std::vector<std::string> values;
    size_t at = 0;
    while ((at = body.find(key, at)) != std::string::npos) {
        size_t quote = body.find('"', at + sizeof key - 1);
        if (quote == std::string::npos) break;
        values.push_back(platform::jsonString(body, quote));
        at = quote;
    }
    return values;
}

// A truncated recursive listing: each kind's own sub-tree is listed instead.
void readSubTrees(online::HttpSession& session, const std::string& repositoryUrl,
                  const std::string& body, NameLists& lists, ScrapeConditions* conditions) {
    static const char shaKey[] = "\"sha\":\"";
    for (const char* kind : thumbKinds) {
        const std::string pathText = std::string("\"path\":\"") + kind + "\"";
        const size_t path = body.find(pathText);
        if (path == std::string::npos) continue;
        const size_t sha = body.find(shaKey, path + pathText.size());
        if (sha == std::string::npos) continue;
        const std::string id = body.substr(sha + sizeof shaKey - 1, 40);
        std::string subTree;
        if (fetchListBody(session, repositoryUrl + "/git/trees/" + id, treeListTimeoutSeconds,
                          subTree, ThumbSource::githubApi, conditions) == 0) {
            continue;
        }
        // Whatever the status: an error reply simply holds no picture paths.
        for (const std::string& value : pathValues(subTree)) {
            if (endsWithPng(value)) lists[kind].push_back(value.substr(0, value.size() - 4));
        }
    }
}

void readTreeListing(online::HttpSession& session, const std::string& repositoryUrl,
                     std::string& body, NameLists& lists, ScrapeConditions* conditions) {
    if (body.find("\"truncated\":true") != std::string::npos) {
        readSubTrees(session, repositoryUrl, body, lists, conditions);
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
// be written leaves the previous cache in use. The errno of a refused write, 0 when written.
int writeListCache(const std::string& cachePath, const std::vector<std::string>& names) {
    const std::string temporary = cachePath + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return errno != 0 ? errno : EIO;
    int error = 0;
    for (const std::string& name : names) {
        if (std::fwrite(name.data(), 1, name.size(), file) != name.size() ||
            std::fputc('\n', file) == EOF) {
            error = errno != 0 ? errno : EIO;
            break;
        }
    }
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && platform::renamePath(temporary.c_str(), cachePath.c_str()) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (error != 0) platform::removePath(temporary.c_str());
    return error;
}

bool isFresh(const std::string& cachePath) {
    platform::FileStat status;
    if (platform::statPath(cachePath.c_str(), &status) != 0) return false;
    const int64_t age = static_cast<int64_t>(std::time(nullptr)) - status.mtime;
    return age < thumbListFreshSeconds && status.size > 0;
}

void readListCache(const std::string& cachePath, ThumbIndex& index) {
    // A picture name a line for one system's thumbnails: some megabytes at most.
    const std::string names = platform::readFileBytes(cachePath, 64 * 1024 * 1024);
    index.reserve(static_cast<size_t>(std::count(names.begin(), names.end(), '\n')));
    platform::forEachLine(names, [&](std::string_view name) { index.addName(name); });
}

bool startsWithImageType(const char* type) {
    return type && std::strncmp(type, "image/", 6) == 0;
}

// Whether the file just received is a picture the program shows: its header reads as a PNG
// or a JPEG within the size the picture loader decodes. A body cut at a lying length, or one
// that would take gigabytes to decode, would otherwise stand as the game's picture for good.
// Logged when it isn't.
bool isShownPicture(const std::string& path, const std::string& url) {
    std::string bytes;
    if (platform::readWholeFile(path, bytes, pictureBodyCap) != platform::FileRead::whole) {
        return false;
    }
    const std::optional<platform::PictureHeader> header = platform::readPictureHeader(bytes);
    if (!header || (header->format != platform::PictureFormat::png &&
                    header->format != platform::PictureFormat::jpeg)) {
        platform::logLine("box art: %s sent no PNG or JPEG picture", url.c_str());
        return false;
    }
    if (!platform::pictureSizeAllowed(header->width, header->height)) {
        platform::logLine("box art: %s sent a %s of %lld x %lld, larger than a picture is shown",
                          url.c_str(), platform::pictureFormatName(header->format),
                          static_cast<long long>(header->width),
                          static_cast<long long>(header->height));
        return false;
    }
    return true;
}

// Whether a picture's attempts go on: no stop was asked, and nothing has cut the run.
bool attemptsGoOn(const ThumbDownload& context) {
    return !context.stopRequested->load() && going(context.conditions);
}

// The nearest a request that saved nothing came to a picture; `stopped` when a stop request
// ended it, which tells nothing of the server.
PictureMiss missOf(PictureSave save, bool stopped) {
    switch (save) {
        case PictureSave::unreachable:
            return PictureMiss::unreachable;
        case PictureSave::untrusted:
            return PictureMiss::untrusted;
        case PictureSave::brokeOff:
            return PictureMiss::connectionFailed;
        case PictureSave::unwritable:
        case PictureSave::refusedWrite:
            return PictureMiss::unsaved;
        default:
            return stopped ? PictureMiss::stopped : PictureMiss::noPicture;
    }
}

// One picture request, noted in the run's conditions and the job's miss.
PictureSave askForPicture(const ThumbDownload& context, ThumbSource source, const std::string& url,
                          int32_t& status) {
    int writeError = 0;
    const PictureSave save =
        downloadToFile(*context.session, url, context.job->path, status, &writeError);
    if (context.miss && save != PictureSave::saved) {
        *context.miss = std::max(*context.miss, missOf(save, context.stopRequested->load()));
    }
    if (!context.conditions) return save;
    if (save == PictureSave::refusedWrite) {
        context.conditions->noteRefusedWrite(writeError);
    } else if (save == PictureSave::unreachable) {
        context.conditions->noteRequest(source, ServerReach::unreachable);
    } else if (save == PictureSave::untrusted) {
        context.conditions->noteRequest(source, ServerReach::untrusted);
    } else if (save != PictureSave::unwritable) {
        context.conditions->noteRequest(source, ServerReach::answered);
    }
    return save;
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

void fetchThumbList(online::HttpSession& session, const ScrapeJob& job, const std::string& kind,
                    ThumbIndex& index, ScrapeConditions* conditions) {
    // The art name becomes the cache file's name.
    if (!library::artNameFitsPaths(job.artName)) return;
    const std::string cachePath = thumbListCachePath(platform::kThumbListsFolder, job, kind);
    if (going(conditions) && !isFresh(cachePath)) {
        const std::string repository = online::urlEscape(thumbRepositoryName(job.artName));
        NameLists lists;
        std::string body;
        if (fetchListBody(session, online::siteBase() + "/api/thumbs/list/" + repository,
                          proxyListTimeoutSeconds, body, ThumbSource::site, conditions) == 200) {
            readProxyList(body, lists);
        }
        if (countNames(lists) == 0 && going(conditions)) {
            lists.clear();
            const std::string repositoryUrl =
                online::githubApiBase() + "/repos/libretro-thumbnails/" + repository;
            if (fetchListBody(session, repositoryUrl + "/git/trees/master?recursive=1",
                              treeListTimeoutSeconds, body, ThumbSource::githubApi,
                              conditions) == 200) {
                readTreeListing(session, repositoryUrl, body, lists, conditions);
            }
        }
        if (countNames(lists) > 0) {
            makeDirs(platform::kThumbListsFolder);
            for (const char* eachKind : thumbKinds) {
                const int error =
                    writeListCache(thumbListCachePath(platform::kThumbListsFolder, job, eachKind),
                                   lists[eachKind]);
                if (error != 0 && conditions) conditions->noteRefusedWrite(error);
                if (!going(conditions)) break;
            }
        }
    }
    readListCache(cachePath, index);
}

PictureSave downloadToFile(online::HttpSession& session, const std::string& url,
                           const std::string& path, int32_t& status, int* refusal) {
    const std::string temporary = path + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    status = 0;
    if (!file) {
        const int error = errno;
        platform::logLine("box art: %s can't be written (%s)", temporary.c_str(),
                          std::strerror(error));
        if (!platform::isRefusedWrite(error)) return PictureSave::unwritable;
        if (refusal) *refusal = error;
        return PictureSave::refusedWrite;
    }
    online::HttpRequest request = pictureRequest(url, pictureTimeoutSeconds);
    // Written here rather than through answerFile, so that a refused write keeps its cause.
    int writeError = 0;
    request.answerSink = [&](const char* bytes, size_t length) {
        if (std::fwrite(bytes, 1, length, file) == length) return true;
        writeError = errno != 0 ? errno : EIO;
        return false;
    };
    request.answerLimit = pictureBodyCap;
    const online::HttpResult result = session.request(request);
    const bool closed = std::fclose(file) == 0;
    // The last bytes reach the disk only as the file closes.
    if (!closed && writeError == 0) writeError = errno != 0 ? errno : EIO;
    status = result.status;
    if (writeError != 0) {
        platform::removePath(temporary.c_str());
        platform::logLine("box art: %s can't be written (%s)", temporary.c_str(),
                          std::strerror(writeError));
        if (!platform::isRefusedWrite(writeError)) return PictureSave::unwritable;
        if (refusal) *refusal = writeError;
        return PictureSave::refusedWrite;
    }
    if (result.end == online::HttpEnd::unreachable || result.end == online::HttpEnd::untrusted) {
        platform::removePath(temporary.c_str());
        return result.end == online::HttpEnd::unreachable ? PictureSave::unreachable
                                                          : PictureSave::untrusted;
    }
    if (result.end == online::HttpEnd::tooLarge) {
        platform::removePath(temporary.c_str());
        platform::logLine("box art: %s is larger than a picture can be", url.c_str());
        return PictureSave::tooLarge;
    }
    // No status line came: the connection failed before the server answered.
    if (result.end == online::HttpEnd::failed && status == 0) {
        platform::removePath(temporary.c_str());
        return PictureSave::brokeOff;
    }
    // An error page served as an image, or a body cut short, must not become the game's
    // picture: the picture loader would fail on it for good.
    const bool saved = result.end == online::HttpEnd::completed && closed && status == 200 &&
                       startsWithImageType(result.contentType.c_str()) &&
                       isShownPicture(temporary, url) &&
                       platform::renamePath(temporary.c_str(), path.c_str()) == 0;
    if (!saved) platform::removePath(temporary.c_str());
    return saved ? PictureSave::saved : PictureSave::refused;
}

bool downloadThumbnail(const ThumbDownload& context, const std::string& name,
                       const std::string& kindOverride) {
    const ScrapeJob& job = *context.job;
    const std::string kind = kindOverride.empty() ? job.kind : kindOverride;
    const std::string repository = online::urlEscape(thumbRepositoryName(job.artName));
    const std::string rawUrl = online::githubRawBase() + "/libretro-thumbnails/" + repository +
                               "/master/" + kind + "/" + online::urlEscape(name) + ".png";
    int pauseMs = context.firstPauseMs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!attemptsGoOn(context)) return false;
        int32_t status = 0;
        const PictureSave save = askForPicture(context, ThumbSource::githubRaw, rawUrl, status);
        if (save == PictureSave::saved) return true;
        // Asking again, or asking the proxy, can't help a file that can't be written, nor bring
        // a smaller body than the one just refused.
        if (save == PictureSave::unwritable || save == PictureSave::tooLarge ||
            save == PictureSave::refusedWrite || status == 404) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        pauseMs *= 2;
    }
    const std::string proxyUrl = online::siteBase() + "/api/thumbs/img/" + repository + "/" + kind +
                                 "/" + online::urlEscape(name + ".png");
    if (!attemptsGoOn(context)) return false;
    int32_t status = 0;
    return askForPicture(context, ThumbSource::site, proxyUrl, status) == PictureSave::saved;
}

}  // namespace tools
