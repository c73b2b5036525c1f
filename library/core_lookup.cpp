#include "library/core_lookup.h"

#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"

namespace library {

std::string findCoreDll(const std::string& core) {
    if (core.empty() || core.find_first_of("/\\") != std::string::npos) return "";
    const std::string file = core + platform::kLibretroSuffix;
    // Our own folders first, so that a core the store installed wins over the distribution's.
    const std::string candidates[] = {
        platform::nativePath("sdmc:/emulators/pellion/cores/" + file),
        platform::nativePath("sdmc:/emulators/retroarch/cores/" + file),
        std::string(platform::kDebianLibretroFolder) + "/" + file,
    };
    for (const std::string& path : candidates) {
        platform::FileStat status;
        if (platform::statPath(path.c_str(), &status) == 0) return path;
    }
    return "";
}

}  // namespace library
