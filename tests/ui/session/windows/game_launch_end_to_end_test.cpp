// End to end on Windows: Quorvex.exe on Wine's display shows the home screen, opens a system
// with real key presses, starts a small Windows emulator that records its arguments and exits,
// and comes back with the launch booked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

}  // namespace
