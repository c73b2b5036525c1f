// The folders are layered libraries: platform <- library <- online <- (tools, store) <- ui <- main.
// A file may include its own folder's headers and those of the layers below it, never one above
// it or beside it, and each folder's CMake target names exactly the libraries its files include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> layers = {
    {"platform", 0}, {"library", 1}, {"online", 2}, {"tools", 3},
    {"store", 3},    {"ui", 4},      {"main", 5},
};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sources of one folder (main: main.cpp), each with the folders of its quoted includes.
std::vector<fs::path> sourcesOf(const fs::path& root, const std::string& folder) {
    std::vector<fs::path> files;
    if (folder == "main") {
        if (fs::exists(root / "main.cpp")) files.push_back(root / "main.cpp");
        return files;
    }
    if (!fs::is_directory(root / folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// "platform/file.h" gives "platform"; an include without a layer folder gives "".
std::string layerOf(const std::string& include) {
    const size_t slash = include.find('/');
    if (slash == std::string::npos) return "";
    const std::string folder = include.substr(0, slash);
    return layers.count(folder) || folder == "tests" || folder == "bench" ? folder : "";
}

struct Findings {
    std::vector<std::string> upward;                    // "<file>:<line>: <include>"
    std::map<std::string, std::set<std::string>> used;  // folder -> the other folders it includes
};

Findings scan(const fs::path& root) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    Findings findings;
    for (const auto& [folder, rank] : layers) {
        for (const fs::path& file : sourcesOf(root, folder)) {
            std::istringstream lines(readText(file));
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, includeLine)) continue;
                const std::string target = layerOf(match[1]);
                if (target.empty() || target == folder) continue;
                const auto below = layers.find(target);
                if (below == layers.end() || below->second >= rank) {
                    findings.upward.push_back(fs::relative(file, root).generic_string() + ":" +
                                              std::to_string(number) + ": " + match[1].str());
                } else {
                    findings.used[folder].insert(target);
                }
            }
        }
    }
    return findings;
}

// The qx_* libraries that a folder's CMakeLists.txt links its own target with.
std::set<std::string> linkedLayers(const fs::path& root, const std::string& folder) {
    static const std::regex linkCall(R"(target_link_libraries\s*\(\s*qx_(\w+)([^)]*)\))");
    static const std::regex libraryName(R"(\bqx_(\w+))");
    std::set<std::string> linked;
    const std::string text = readText(root / folder / "CMakeLists.txt");
    for (auto call = std::sregex_iterator(text.begin(), text.end(), linkCall);
         call != std::sregex_iterator(); ++call) {
        if ((*call)[1] != folder) continue;
        const std::string names = (*call)[2];
        for (auto name = std::sregex_iterator(names.begin(), names.end(), libraryName);
             name != std::sregex_iterator(); ++name) {
            if (layers.count((*name)[1])) linked.insert((*name)[1]);
        }
    }
    return linked;
}

// "<folder>: links <library> but includes nothing of it" and "<folder>: includes <library> but
// does not link it", for every folder with a CMakeLists.txt.
std::vector<std::string> linkMismatches(const fs::path& root, const Findings& findings) {
    std::vector<std::string> mismatches;
    for (const auto& [folder, rank] : layers) {
        if (!fs::exists(root / folder / "CMakeLists.txt")) continue;
        const std::set<std::string> linked = linkedLayers(root, folder);
        const auto usedFound = findings.used.find(folder);
        const std::set<std::string> used =
            usedFound == findings.used.end() ? std::set<std::string>() : usedFound->second;
        for (const std::string& name : linked) {
            if (!used.count(name)) {
                mismatches.push_back(folder + ": links qx_" + name + " but includes nothing of it");
            }
        }
        for (const std::string& name : used) {
            if (!linked.count(name)) {
                mismatches.push_back(folder + ": includes " + name + " but does not link qx_" +
                                     name);
            }
        }
    }
    return mismatches;
}

TEST(Layering, NoIncludePointsUpOrAside) {
    const Findings findings = scan(QX_SOURCE_DIR);
    EXPECT_EQ(findings.upward, std::vector<std::string>{});
    EXPECT_GT(findings.used.at("ui").size(), 2u);  // the scan did read the tree
}

TEST(Layering, EachTargetLinksWhatItsFilesInclude) {
    EXPECT_EQ(linkMismatches(QX_SOURCE_DIR, scan(QX_SOURCE_DIR)), std::vector<std::string>{});
}

// A small tree with one include up the layers, one across to a sibling, one into the tests, a
// commented-out one, and a target that links a library its files don't use.
TEST(Layering, TheFixtureTreeShowsEveryKindOfFault) {
    const fs::path fixture = fs::path(QX_SOURCE_DIR) / "tests/layering/data/upward";
    const Findings findings = scan(fixture);
    const std::vector<std::string> upward = {
        "library/rom_list.cpp:3: ui/session/app.h",
        "platform/clock.cpp:4: library/system.h",
        "store/catalog.cpp:3: tools/zip_writer.h",
        "ui/screen.cpp:5: tests/support/test_folders.h",
    };
    EXPECT_EQ(findings.upward, upward);
    const std::vector<std::string> mismatches = {
        "store: links qx_library but includes nothing of it",
        "store: includes online but does not link qx_online",
    };
    EXPECT_EQ(linkMismatches(fixture, findings), mismatches);
}

}  // namespace
