#include "tools/cheat_files.h"

#include <cstdio>

#include "online/github_bases.h"
#include "online/web_request.h"
#include "platform/file_shims.h"

namespace tools {

namespace {

const int64_t bodyCap = 4194304;
const char* const cheatSuffixes[] = {"", " (Game Genie)", " (Action Replay)", " (GameShark)",
                                     " (Pro Action Replay)"};

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Writes the body beside the destination and renames it over, so that a short write never
// leaves a truncated file that the launch would take as present and never fetch again.
bool saveWhole(const std::string& destination, const std::string& body) {
    const std::string folder = parentOf(destination);
    const std::string outer = parentOf(folder);
    if (!outer.empty()) platform::makeDir(outer.c_str(), 0777);
    if (!folder.empty()) platform::makeDir(folder.c_str(), 0777);
    const std::string temporary = destination + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(body.data(), 1, body.size(), file) == body.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || platform::renamePath(temporary.c_str(), destination.c_str()) != 0) {
        platform::removePath(temporary.c_str());
        return false;
    }
    return true;
}

// A server that fails or throttles says nothing about whether the file exists; taking it as
// "not in the database" would mark the game as having no cheats for good.
bool isServerFailure(long status) {
    return status >= 500 || status == 429;
}

}  // namespace

int fetchCheats(const std::string& artName, const std::string& title,
                const std::string& destination) {
    if (artName.empty()) return cheatsNotInDatabase;
    online::HttpSession session;
    online::HttpRequest request;
    request.userAgent = "Quorvex/0.9";
    request.connectSeconds = 3;
    request.totalSeconds = 6;
    request.answerLimit = bodyCap;
    const std::string folderUrl = online::githubRawBase() +
                                  "/libretro/libretro-database/master/cht/" +
                                  online::urlEscape(artName) + "/";
    for (const char* suffix : cheatSuffixes) {
        request.url = folderUrl + online::urlEscape(title + suffix) + ".cht";
        const online::HttpResult result = session.request(request);
        if (result.end != online::HttpEnd::completed || isServerFailure(result.status)) {
            return cheatsError;
        }
        if (result.status == 200 && result.body.find("cheats") != std::string::npos) {
            return saveWhole(destination, result.body) ? cheatsSaved : cheatsError;
        }
    }
    return cheatsNotInDatabase;
}

}  // namespace tools
