// The data folder taken away (a drive unplugged, the folder moved) and put back while the
// program runs: during a game, where the test build holds the program right after the game's
// return (QUORVEX_TEST_HOLD_AFTER_GAME), the test moves the whole portable folder away there and
// lets the next session open on the gone folder; at home, where nothing reads or starts in its
// place; and with changes waiting for it across a game and a quit. Once it is back every record
// and setting is as it was, with what the user did on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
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

// The program's log, which goes with its folder, holds the text.
bool waitForLogAt(const std::string& log, const std::string& text) {
    return qxtest::waitUntil(
        [&] { return qxtest::readTextFile(log).find(text) != std::string::npos; },
        qxtest::kWaitLimit, std::chrono::milliseconds(50));
}

const char* const kAwayHome = "test build: home says The data folder can't be reached: ";
const char* const kAwayToast = "test build: toast The data folder can't be reached: ";

// The folder taken away at home: its log, and the keys' fences in it, are read where it went, and
// home says so. Where it went.
std::string takeTheFolderAway(qxtest::UiDriver& driver) {
    const std::string away = driver.app() + "-away";
    std::filesystem::rename(driver.app(), away);
    const std::string awayLog = away + "/config/quorvex/logs/halvorn.log";
    driver.readLogAt(awayLog);
    EXPECT_TRUE(waitForLogAt(awayLog, kAwayHome)) << qxtest::readTextFile(awayLog);
    return away;
}

// The folder put back where it was, and the program ended once it knows it is back.
void putTheFolderBackAndQuit(qxtest::UiDriver& driver, const std::string& away) {
    std::filesystem::rename(away, driver.app());
    driver.readLogAt(driver.configFolder() + "/logs/halvorn.log");
    EXPECT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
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

    putTheFolderBackAndQuit(driver, away);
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
    // The log, with the keys' fences and the settings' rows, is read where it went.
    const std::string awayLog = away + "/config/quorvex/logs/halvorn.log";
    driver.readLogAt(awayLog);
    ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
    const std::string told =
        "test build: toast The data folder can't be reached (a drive unplugged?): your changes "
        "are kept and saved once it is back";
    EXPECT_TRUE(waitForLogAt(awayLog, told)) << qxtest::readTextFile(awayLog);
    const std::string awayText = qxtest::readTextFile(awayLog);
    EXPECT_EQ(awayText.find("Your changes can't be saved"), std::string::npos) << awayText;
    EXPECT_FALSE(std::filesystem::exists(driver.app()));

    putTheFolderBackAndQuit(driver, away);
    const std::map<std::string, std::string> after =
        settingsValues(driver.configFolder() + "/settings.ini");
    EXPECT_EQ(after.count("usage_stats") ? after.at("usage_stats") : "", "true");
    EXPECT_EQ(after.count("show_all") ? after.at("show_all") : "", "true");
}

// Idle at home when the folder goes: home says so at once, and every tool that reads the folder
// says it can't be reached rather than answer from a folder that isn't there (nothing to back
// up, no DAT files, nothing to undo, a rescan that empties home); its game isn't started.
TEST(DataFolderAwayEndToEnd, AFolderTakenAwayAtHomeIsSaidAtOnceAndNothingReadsOrStartsInItsPlace) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    const std::string records = qxtest::readFile(driver.configFolder() + "/library.tsv");
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));

    const std::string away = takeTheFolderAway(driver);
    const std::string awayLog = away + "/config/quorvex/logs/halvorn.log";
    // Fix file names, Undo last rename, Library check, Back up saves now.
    for (const char* key : {"F5", "F6", "F7", "F8"}) driver.pressKey(key);
    // Rescan games, the first row of the library page.
    driver.pressKey("Tab");
    for (int page = 0; page < 3; ++page) driver.pressKey("e");
    driver.pressKey("Return");
    driver.pressKey("Escape");
    // The system's game: its card is still on the shelf.
    driver.pressKey("Return");
    driver.pressKey("Return");
    EXPECT_TRUE(waitForLogAt(awayLog,
                             "test build: toast Short Game is on the data folder that can't be "
                             "reached"))
        << qxtest::readTextFile(awayLog);
    const std::string wholeLog = qxtest::readTextFile(awayLog);
    // What the session did once the folder had gone (the start's own backup comes before).
    const size_t gone = wholeLog.find("is not there");
    ASSERT_NE(gone, std::string::npos) << wholeLog;
    const std::string awayText = wholeLog.substr(gone);
    EXPECT_NE(awayText.find(kAwayToast), std::string::npos) << awayText;
    for (const char* wrong : {"Checking file names", "No DAT files", "Nothing to undo",
                              "Nothing to back up", "Backing up", "Games rescanned", "launching"})
        EXPECT_EQ(awayText.find(wrong), std::string::npos) << wrong << "\n" << awayText;
    EXPECT_FALSE(std::filesystem::exists(driver.app()));

    putTheFolderBackAndQuit(driver, away);
    // No play was booked for the game that didn't start.
    EXPECT_EQ(qxtest::readFile(driver.configFolder() + "/library.tsv"), records);
}

// A favourite set while the folder is away, then a game whose files lie elsewhere started and
// returned from: the session is built anew on the gone folder, and still holds both. A quit
// then says what isn't saved and is taken back; once the folder is back, both are saved.
TEST(DataFolderAwayEndToEnd, WhatTheUserDidWhileAwayIsHeldAcrossAGameAndAQuitWaitsForTheFolder) {
    qxtest::UiDriver driver(qxtest::testBuild());
    const std::string roms = driver.app() + "-roms";
    std::filesystem::create_directories(roms);
    qxtest::writeFile(roms + "/Short Game.bin", "x");
    driver.writeSystems("Test System | " + roms + " | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));

    const std::string away = takeTheFolderAway(driver);
    const std::string awayLog = away + "/config/quorvex/logs/halvorn.log";
    // The game's options: A on Favourite, B closes them; then the game.
    driver.pressKey("Return");
    driver.pressKey("y");
    driver.pressKey("Return");
    driver.pressKey("Escape");
    driver.pressKey("Return");
    ASSERT_TRUE(waitForLogAt(awayLog, "Quorvex closed (0), starting a game"))
        << qxtest::readTextFile(awayLog);
    ASSERT_TRUE(qxtest::waitUntil(
        [&] {
            return qxtest::occurrences(qxtest::readTextFile(awayLog), "main loop starting") == 2;
        },
        qxtest::kWaitLimit, std::chrono::milliseconds(50)));

    driver.pressKey("ctrl+q");
    const std::string waits =
        " aren't saved: the data folder can't be reached. Plug it back in and wait, or quit again "
        "to quit without saving";
    EXPECT_TRUE(waitForLogAt(awayLog, waits)) << qxtest::readTextFile(awayLog);
    const std::string awayText = qxtest::readTextFile(awayLog);
    const std::string told = awayText.substr(0, awayText.find(waits));
    EXPECT_NE(told.find("plays of 1 game"), std::string::npos) << awayText;
    EXPECT_NE(told.find("choices for 1 game"), std::string::npos) << awayText;
    EXPECT_TRUE(driver.running());

    putTheFolderBackAndQuit(driver, away);
    std::vector<std::string> record;
    for (const auto& [key, fields] : qxtest::libraryRecords(driver.configFolder()))
        if (key.find("Short Game.bin") != std::string::npos)
            record = qxtest::libraryRecord(driver.configFolder(), key);
    ASSERT_GT(record.size(), qxtest::kQuickExitsColumn)
        << qxtest::readFile(driver.configFolder() + "/library.tsv");
    EXPECT_EQ(record[qxtest::kFavColumn], "1");
    EXPECT_EQ(record[qxtest::kPlaysColumn], "1");
    EXPECT_EQ(record[qxtest::kQuickExitsColumn], "1");
}

}  // namespace
