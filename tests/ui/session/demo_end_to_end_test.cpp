// End to end: the demo folder that ./run.sh seeds, started for the first time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/ui_driver.h"

namespace {

// Every system line of a systems.ini: the lines that are neither empty nor a comment.
std::vector<std::string> systemLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

#ifdef _WIN32
// The demo emulator that the Windows build makes beside Quorvex.exe.
const std::vector<std::string> kDemoEmulator = {std::string(QX_BUILD_DIR) + "/demo_emulator.exe"};
const std::string kDemoLine =
    "\nGame Boy Advance | sdmc:/roms/gba | sdmc:/emulators/demo/demo.exe | gba,zip |";
#else
const std::vector<std::string> kDemoEmulator = {};
const std::string kDemoLine =
    "\nGame Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba,zip |";
#endif

// The shipped program, as the demo is started.
TEST(DemoEndToEnd, TheFirstStartAddsNothingUnderTheUpdateHeader) {
    qxtest::UiDriver driver(QX_QUORVEX_BINARY);
    std::vector<std::string> seed = {
        "/bin/bash", std::string(QX_SOURCE_DIR) + "/setup/seed_demo.sh", driver.app()};
    seed.insert(seed.end(), kDemoEmulator.begin(), kDemoEmulator.end());
    qxtest::runChild(seed, {}, 300);
    driver.writeSettings();
    const std::string seeded = qxtest::readFile(driver.configFolder() + "/systems.ini");
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    driver.screenshot("home");
    EXPECT_EQ(driver.stop(), 0);

    const std::string systems = qxtest::readFile(driver.configFolder() + "/systems.ini");
    EXPECT_EQ(systems.find("Added by a Quorvex update"), std::string::npos) << systems;
    EXPECT_EQ(systems, seeded);
    // The shipped systems, each once, with the demo's Game Boy Advance among them.
    const std::string shipped = qxtest::readFile(driver.app() + "/data/config/quorvex/systems.ini");
    EXPECT_EQ(systemLines(systems).size(), systemLines(shipped).size());
    EXPECT_NE(systems.find(kDemoLine), std::string::npos) << systems;
    EXPECT_TRUE(std::filesystem::exists(driver.app() + "/roms/gba/Quorvex Demo (World).gba"));
}

}  // namespace
