/*
 * Builds one map of settings in a single pass over the remaps folder: each accepted file name
 * gives a key and the layout entry in that file gives its value. A file without that entry adds
 * nothing.
 */
#include "library/remaps.h"

#include <dirent.h>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"

namespace library {

bool isRemapCoreName(const std::string& name) {
    if (name.empty() || name.size() > 33) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::map<std::string, std::string> loadRemaps() {
    std::map<std::string, std::string> layouts;
    DIR* folder = platform::openDir(platform::kRemapsFolder);
    if (!folder) return layouts;
    static const std::string kSuffix = ".ini";
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // The shortest name that passes has one character before the suffix, as a.ini. The size
        // test also keeps size() - 4 from wrapping round on shorter names.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, kSuffix) != 0) continue;
        const std::string core = name.substr(0, name.size() - 4);
        if (!isRemapCoreName(core)) continue;
        // The runner's layout of one core: a few keys.
        const auto values =
            platform::readIni(std::string(platform::kRemapsFolder) + "/" + name, 64 * 1024);
        const auto layout = values.find("layout");
        if (layout != values.end()) layouts["remap_" + core] = layout->second;
    }
    closedir(folder);
    return layouts;
}

}  // namespace library
