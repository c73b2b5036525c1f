// The Windows edition's shipped systems.ini against what its earlier releases shipped (the Linux
// list): the start-up merge turns every line the user never edited into its Windows line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/systems_file.h"
#include "library/systems_merge.h"
#include "platform/text_utils.h"
#include "tests/support/test_folders.h"

namespace {

std::string sourceFile(const std::string& path) {
    return qxtest::readFile(std::string(QX_SOURCE_DIR) + "/" + path);
}

std::vector<std::string> systemLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = platform::trim(line);
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// A copy as one release left it: the previous list holds several releases' lines of a system,
// of which a user's copy has one, the first listed.
std::string oneLinePerSystem(const std::string& text) {
    std::string copy;
    std::vector<std::string> seen;
    for (const std::string& line : systemLines(text)) {
        const std::string name = line.substr(0, line.find('|'));
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        copy += line + "\n";
    }
    return copy;
}

TEST(WindowsSystems, ACopyOfTheLinuxListTurnsIntoTheWindowsListButForTheEditedLine) {
    const std::string windows = sourceFile("data/windows/config/quorvex/systems.ini");
    const std::string previous = sourceFile("data/windows/config/quorvex/systems-previous.ini");
    for (const char* linuxFile : {"systems.ini", "systems-previous.ini"}) {
        std::string user =
            oneLinePerSystem(sourceFile(std::string("data/config/quorvex/") + linuxFile));
        // The user pointed the DOS line at a program of their own.
        const size_t dos = user.find("DOS | sdmc:/roms/dos | /usr/bin/dosbox");
        ASSERT_NE(dos, std::string::npos) << linuxFile;
        user.replace(dos + 23, 15, "C:/Games/dosbox-x.exe");
        const std::string edited = systemLines(user).back();

        const std::optional<std::string> merged =
            library::mergeSystemsText(user, windows, previous);
        ASSERT_TRUE(merged) << linuxFile;
        EXPECT_EQ(merged->find("Added by a Quorvex update"), std::string::npos) << *merged;
        std::vector<std::string> expected = systemLines(windows);
        expected.back() = edited;
        EXPECT_EQ(systemLines(*merged), expected) << linuxFile;
        // Once merged, nothing more changes.
        EXPECT_EQ(library::mergeSystemsText(*merged, windows, previous), std::nullopt) << linuxFile;
    }
}

// The first Windows list started RetroArch without the settings file, so that it kept saves
// where nothing looked: each of its lines that the user never edited takes this release's line,
// whose RetroArch reads the file.
TEST(WindowsSystems, EveryRetroArchReadsTheSettingsFileAndTheFirstWindowsListTakesIt) {
    const std::string windows = sourceFile("data/windows/config/quorvex/systems.ini");
    const std::string previous = sourceFile("data/windows/config/quorvex/systems-previous.ini");
    size_t retroArchs = 0;
    for (const std::string& line : systemLines(windows)) {
        library::System system;
        ASSERT_TRUE(library::parseSystemLine(line, system)) << line;
        for (size_t i = 0; i < system.alternatives.size(); ++i) {
            if (system.alternatives[i] != "sdmc:/emulators/retroarch/retroarch.exe") continue;
            ++retroArchs;
            ASSERT_LT(i, system.altArgs.size()) << line;
            EXPECT_NE(system.altArgs[i].find("--appendconfig=sdmc:/retroarch/quorvex.cfg"),
                      std::string::npos)
                << line;
        }
    }
    EXPECT_GT(retroArchs, 0u);
    std::string first;
    for (const std::string& line : systemLines(previous)) {
        if (line.find("sdmc:/emulators/") != std::string::npos) first += line + "\n";
    }
    ASSERT_NE(first, "");
    const std::optional<std::string> merged = library::mergeSystemsText(first, windows, previous);
    ASSERT_TRUE(merged);
    EXPECT_EQ(systemLines(*merged), systemLines(windows));
}

}  // namespace
