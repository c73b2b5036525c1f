#pragma once
// Release JSON the way GitHub writes it, and the name of the download chooseAsset takes from it,
// for the release choice's tests on every system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_names.h"
#include "store/release_choice.h"

namespace releasetest {

// One release object the way GitHub writes it: tag and dates ahead of the downloads.
inline std::string release(const std::string& tag, const std::vector<std::string>& names,
                           const std::string& published = "2024-03-05T10:00:00Z") {
    std::string json = R"({"url":"https://api.github.com/repos/o/r/releases/1","tag_name":")" +
                       tag + R"(","prerelease":false,"created_at":"2024-03-04T09:00:00Z",)";
    if (!published.empty()) json += R"("published_at":")" + published + R"(",)";
    json += R"("assets":[)";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) json += ",";
        json +=
            R"({"name":")" + names[i] +
            R"(","size":1000,"browser_download_url":"https://github.com/o/r/releases/download/)" +
            tag + "/" + names[i] + R"("})";
    }
    return json + R"(],"body":"notes"})";
}

inline std::string chosenName(const std::string& json, const std::string& asset = "",
                              const std::string& skip = "", bool prerelease = false) {
    std::string version = "before";
    const std::string address = store::chooseAsset(json, asset, skip, prerelease, version);
    const size_t slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

// A download name that is this system's build ("emu-linux.zip", "emu-windows.zip"), and one that
// is the other system's.
inline std::string thisSystemsBuild(const std::string& ending = ".zip") {
    return std::string("emu-") + platform::kPlatformName + ending;
}
inline std::string otherSystemsBuild(const std::string& ending = ".zip") {
    return std::string("emu-") +
           (std::string(platform::kPlatformName) == "linux" ? "windows" : "linux") + ending;
}

// One row of a system's table: the release's downloads, the module's asset and skip words, and
// the name of the download chosen ("" for none).
struct ChoiceCase {
    const char* what;
    std::vector<std::string> names;
    std::string asset;
    std::string skip;
    std::string chosen;
};

inline void expectChoices(const std::vector<ChoiceCase>& cases) {
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(chosenName(release("v1.0", c.names), c.asset, c.skip), c.chosen) << c.what;
    }
}

}  // namespace releasetest
