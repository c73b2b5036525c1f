// End to end on Windows: Quorvex.exe on Wine's display shows the home screen, opens a system
// with real key presses, starts a small Windows emulator that records its arguments and exits,
// and comes back with the launch booked; and the demo that ./run.sh --windows seeds launches its
// game in the demo emulator and counts it once that window is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <windows.h>

#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"

namespace {

int occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The play record of the key in the app's library.tsv: {plays, quick_exits}, {-1, -1} if none.
std::pair<int, int> bookedRecord(const std::string& configFolder, const std::string& key) {
    const std::string table = platform::trim(qxtest::readFile(configFolder + "/library.tsv"));
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos) end = table.size();
        std::string line = table.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto fields = platform::splitFields(line, '\t');
        if (fields.size() >= 7 && fields[0] == key) {
            return {std::atoi(fields[4].c_str()), std::atoi(fields[5].c_str())};
        }
        start = end + 1;
    }
    return {-1, -1};
}

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// With real key presses from the home screen: opens the selected system and starts its selected
// game, until Quorvex's session has closed for it.
void startTheSelectedGame(qxtest::UiDriver& driver) {
    // The home screen: the selected system card's ring in the built-in theme's colour.
    const qxtest::Rgb ring{204, 119, 255};
    const qxtest::Screenshot home = qxtest::screenShowing(
        driver, "1-home",
        [&](const qxtest::Screenshot& s) { return qxtest::near(s.at(478, 380), ring); }, 300, 100);
    ASSERT_TRUE(home.ok() && qxtest::near(home.at(478, 380), ring)) << home.path;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.screenshotChangedAt("2-games", home, 478, 380).ok());
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("Quorvex closed (0), starting a game")) << driver.log();
}

TEST(WindowsGameLaunchEndToEnd, TheEmulatorRunsWithTheGameAndTheNextSessionCountsIt) {
    qxtest::UiDriver driver;
    const std::string probe = driver.app() + "/probe.txt";
    driver.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    ASSERT_TRUE(driver.start({{"QX_PROBE_FILE", probe}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    EXPECT_NE(driver.log().find("Windows build"), std::string::npos) << driver.log();

    ASSERT_NO_FATAL_FAILURE(startTheSelectedGame(driver));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (occurrences(driver.log(), "main loop starting") < 2 && driver.running() &&
           std::chrono::steady_clock::now() < deadline) {
        pause(100);
    }
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
    driver.screenshot("3-back");
    EXPECT_EQ(driver.stop(), 0);

    // The program joins its data folder with '/' once it has started.
    std::string app = driver.app();
    for (char& c : app) {
        if (c == '\\') c = '/';
    }
    const std::string record = qxtest::readFile(probe);
    EXPECT_NE(record.find("arg:" + app + "/roms/test/Short Game.bin"), std::string::npos) << record;
    EXPECT_EQ(bookedRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin").first, 1);
}

TEST(WindowsGameLaunchEndToEnd, TheDemoGameRunsInTheDemoEmulatorAndTheNextSessionCountsIt) {
    qxtest::UiDriver driver;
    qxtest::runChild({"/bin/bash", std::string(QX_SOURCE_DIR) + "/setup/seed_demo.sh", driver.app(),
                      std::string(QX_BUILD_DIR) + "/demo_emulator.exe"},
                     {}, 30);
    ASSERT_TRUE(qxtest::pathExists(driver.app() + "/emulators/demo/demo.exe"));
    driver.writeSettings();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

    // Game Boy Advance, the one system with games, is selected.
    ASSERT_NO_FATAL_FAILURE(startTheSelectedGame(driver));

    // The demo emulator's window stays until it is closed, as a user would.
    HWND demo = nullptr;
    for (int i = 0; i < 600 && !demo; ++i) {
        demo = FindWindowW(L"QuorvexDemoEmulator", nullptr);
        if (!demo) pause(100);
    }
    ASSERT_NE(demo, nullptr) << driver.log();
    EXPECT_EQ(occurrences(driver.log(), "main loop starting"), 1);
    PostMessageW(demo, WM_CLOSE, 0, 0);
    for (int i = 0; i < 600 && occurrences(driver.log(), "main loop starting") < 2; ++i) pause(100);
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
    driver.screenshot("3-back");
    EXPECT_EQ(driver.stop(), 0);

    int plays = 0;
    for (const char* game :
         {"Black Screen Adventure (Demo)", "Endless Loop (Homebrew)", "Quorvex Demo (World)"}) {
        plays += std::max(
            0, bookedRecord(driver.configFolder(), std::string("sdmc:/roms/gba/") + game + ".gba")
                   .first);
    }
    EXPECT_EQ(plays, 1) << qxtest::readFile(driver.configFolder() + "/library.tsv");
}

}  // namespace
