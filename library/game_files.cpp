#include "library/game_files.h"

#include <dirent.h>

#include <map>

#include "library/rom_scan.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"

namespace library {

namespace {

std::string extensionOf(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : platform::lowerCased(name.substr(dot + 1));
}

// The folder's entries by lower-cased name. A sheet written on a case-blind file system may
// name "game (disc 1).cue" for "Game (Disc 1).cue"; here the names differ, so every sheet
// and companion is found through its entry's real name.
std::multimap<std::string, std::string> entriesByLowerName(const std::string& folder) {
    std::multimap<std::string, std::string> entries;
    DIR* dir = platform::openDir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.emplace(platform::lowerCased(name), name);
    }
    closedir(dir);
    return entries;
}

}  // namespace

std::vector<std::string> filesOfGame(const std::string& romFolder, const std::string& file) {
    std::vector<std::string> files;
    if (file.empty() || platform::hasParentStep(file)) return files;
    const std::string path = romFolder + "/" + file;
    files.push_back(path);

    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = extensionOf(name);

    HideList named;
    std::multimap<std::string, std::string> entries;
    if (extension == "m3u" || extension == "cue" || extension == "gdi") {
        readDiscSheet(path, extension, named);
        if (extension == "m3u") {
            entries = entriesByLowerName(dir);
            const HideList sheets = named;
            for (const std::string& listed : sheets) {
                const std::string inner = extensionOf(listed);
                if (inner != "cue" && inner != "gdi") continue;
                const auto [first, last] = entries.equal_range(listed);
                for (auto it = first; it != last; ++it) {
                    readDiscSheet(dir + "/" + it->second, inner, named);
                }
            }
        }
    } else if (extension == "ccd") {
        const size_t dot = name.find_last_of('.');
        const std::string stem = platform::lowerCased(name.substr(0, dot));
        named.insert(stem + ".img");
        named.insert(stem + ".sub");
    }
    if (named.empty()) return files;

    if (entries.empty()) entries = entriesByLowerName(dir);
    for (const auto& [lower, real] : entries) {
        if (real == name || named.count(lower) == 0) continue;
        // A sheet may name anything; only files belong to the game, never a folder that may
        // be another game.
        platform::FileStat status;
        const std::string companion = dir + "/" + real;
        if (platform::statPath(companion.c_str(), &status) == 0 && status.isFile) {
            files.push_back(companion);
        }
    }
    return files;
}

}  // namespace library
