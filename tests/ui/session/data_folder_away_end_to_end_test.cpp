// The data folder taken away during a game (a drive unplugged, the folder moved) and put back
// before the quit. The test build holds the program right after the game's return
// (QUORVEX_TEST_HOLD_AFTER_GAME), the test moves the whole portable folder away there and lets
// the next session open on the gone folder, then puts it back: every record and setting is as
// it was, with the play on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/library_records.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/usage_stats_steps.h"

namespace {

// The "key = value" lines of a settings.ini.
std::map<std::string, std::string> settingsValues(const std::string& file) {
    std::map<std::string, std::string> values;
    std::string text = qxtest::unixLineEnds(qxtest::readFile(file));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            values[key] = value;
        }
        start = end + 1;
    }
    return values;
}

TEST(DataFolderAwayEndToEnd, AFolderTakenAwayDuringAGameAndBackBeforeTheQuitKeepsEverything) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    // The user's own choices, each against its default.
    driver.writeSettings(std::string(qxtest::kQuietSettings) + "show_all=true\nsounds=false\n");
    const std::string release = driver.app() + "-release";
    ASSERT_TRUE(driver.start(
        {{"ASAN_OPTIONS", "detect_leaks=0"}, {"QUORVEX_TEST_HOLD_AFTER_GAME", release}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    qxtest::startFirstSystemsGame(driver, "1");
    ASSERT_TRUE(driver.waitForLog("test build: held after the game")) << driver.log();
    const std::string settingsFile = driver.configFolder() + "/settings.ini";
    const std::map<std::string, std::string> settings = settingsValues(settingsFile);
    ASSERT_EQ(settings.at("show_all"), "true");

    // The next session opens on the gone folder, whose log went with it.
    const std::string away = driver.app() + "-away";
    std::filesystem::rename(driver.app(), away);
    qxtest::writeFile(release, "");
    const std::string awayLog = away + "/config/quorvex/logs/halvorn.log";
    const std::string told =
        "test build: toast The data folder can't be reached (a drive unplugged?): your changes "
        "are kept and saved once it is back";
    // The folder as this system writes it, after the words.
    const std::string shown = "test build: home says The data folder can't be reached: ";
    const bool sayso = qxtest::waitUntil(
        [&] {
            const std::string log = qxtest::readFile(awayLog);
            return log.find(told) != std::string::npos && log.find(shown) != std::string::npos;
        },
        qxtest::kWaitLimit, std::chrono::milliseconds(50));
    const std::string awayText = qxtest::readTextFile(awayLog);
    EXPECT_TRUE(sayso) << awayText;
    EXPECT_NE(awayText.find(" (a drive unplugged?)\n", awayText.find(shown)), std::string::npos);
    EXPECT_EQ(awayText.find("No systems found"), std::string::npos) << awayText;
    EXPECT_EQ(awayText.find("Your changes can't be saved"), std::string::npos) << awayText;
    // Nothing was made in its place.
    EXPECT_FALSE(std::filesystem::exists(driver.app()));

    std::filesystem::rename(away, driver.app());
    EXPECT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    // Every setting as the user left it, and the play on top of the records.
    const std::map<std::string, std::string> after = settingsValues(settingsFile);
    for (const auto& [key, value] : settings)
        EXPECT_EQ(after.count(key) ? after.at(key) : "", value) << key;
    qxtest::expectTheEighthPlay(driver);
}

// The folder taken away while the session runs: the save of a setting changed meanwhile is told
// as the folder that can't be reached, not as a file that isn't there, and the change is saved
// once the folder is back.
TEST(DataFolderAwayEndToEnd, AFolderTakenAwayDuringTheSessionIsToldAndItsChangeIsSavedOnItsReturn) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    driver.writeSettings(std::string(qxtest::kQuietSettings) + "show_all=true\n");
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));

    const std::string away = driver.app() + "-away";
    std::filesystem::rename(driver.app(), away);
    ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
    const std::string awayLog = away + "/config/quorvex/logs/halvorn.log";
    const std::string told =
        "test build: toast The data folder can't be reached (a drive unplugged?): your changes "
        "are kept and saved once it is back";
    EXPECT_TRUE(qxtest::waitUntil(
        [&] { return qxtest::readTextFile(awayLog).find(told) != std::string::npos; },
        qxtest::kWaitLimit, std::chrono::milliseconds(50)))
        << qxtest::readTextFile(awayLog);
    const std::string awayText = qxtest::readTextFile(awayLog);
    EXPECT_EQ(awayText.find("Your changes can't be saved"), std::string::npos) << awayText;
    EXPECT_FALSE(std::filesystem::exists(driver.app()));

    std::filesystem::rename(away, driver.app());
    EXPECT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    const std::map<std::string, std::string> after =
        settingsValues(driver.configFolder() + "/settings.ini");
    EXPECT_EQ(after.count("usage_stats") ? after.at("usage_stats") : "", "true");
    EXPECT_EQ(after.count("show_all") ? after.at("show_all") : "", "true");
}

}  // namespace
