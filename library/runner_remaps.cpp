/*
 * Gathers one layout value per core under setting keys: the folder is listed and closed first,
 * then each accepted file is parsed on its own. A missing folder gives an empty map.
 */
#include "library/runner_remaps.h"

#include <dirent.h>
#include <vector>

#include "platform/file_shims.h"
#include "platform/text_utils.h"

namespace library {

namespace {

// The name becomes part of a setting key, so only plain core names pass.
bool isCoreName(const std::string& stem) {
    // With "remap_" in front, the longest key is 39 characters.
    if (stem.empty() || stem.size() > 33) return false;
    for (const char c : stem) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, std::string> loadRemaps() {
    std::map<std::string, std::string> remaps;
    DIR* dir = platform::openDir(kRemapsFolder);
    if (!dir) return remaps;
    std::vector<std::string> stems;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Five characters at least, so a bare ".ini" with no stem is passed over and the
        // subtraction can't wrap.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".ini") != 0) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        if (isCoreName(stem)) stems.push_back(stem);
    }
    closedir(dir);
    for (const std::string& stem : stems) {
        const auto values = platform::readIni(std::string(kRemapsFolder) + "/" + stem + ".ini");
        const auto layout = values.find("layout");
        // A file without a layout adds no key, rather than an empty value.
        if (layout != values.end()) remaps["remap_" + stem] = layout->second;
    }
    return remaps;
}

}  // namespace library
