#include "tools/cheat_files.h"

#include <cstdio>

#include "online/web_request.h"
#include "platform/file_shims.h"
#include "tools/github_raw_base.h"

namespace {

const size_t bodyCap = 4194304;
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

size_t appendToStringCapped(void* data, size_t size, size_t count, void* target) {
    std::string* text = static_cast<std::string*>(target);
    if (text->size() > bodyCap) return 0;
    text->append(static_cast<const char*>(data), size * count);
    return size * count;
}

int fetchCheats(const std::string& artName, const std::string& title,
                const std::string& destination) {
    if (artName.empty()) return cheatsNotInDatabase;
    CURL* handle = openSecureHandle("Quorvex/0.9", 3, 6);
    if (!handle) return cheatsError;
    std::string body;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToStringCapped);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const std::string folderUrl = githubRawBase() + "/libretro/libretro-database/master/cht/" +
                                  urlEscape(handle, artName) + "/";
    for (const char* suffix : cheatSuffixes) {
        body.clear();
        const std::string url = folderUrl + urlEscape(handle, title + suffix) + ".cht";
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        long status = 0;
        if (curl_easy_perform(handle) != CURLE_OK ||
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            isServerFailure(status)) {
            curl_easy_cleanup(handle);
            return cheatsError;
        }
        if (status == 200 && body.find("cheats") != std::string::npos) {
            curl_easy_cleanup(handle);
            return saveWhole(destination, body) ? cheatsSaved : cheatsError;
        }
    }
    curl_easy_cleanup(handle);
    return cheatsNotInDatabase;
}
