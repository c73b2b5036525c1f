// The program killed the moment the game's run has returned, before the next session starts, and
// started again an hour later: the game is booked as long as it was played. The test build holds
// the program right after the return (QUORVEX_TEST_HOLD_AFTER_GAME) and the test kills it there;
// the stand-in emulator moves the test build's wall clock by the length of the game.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/library_records.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"

namespace {

TEST(KilledAfterTheGameEndToEnd, AKillRightAfterTheGameEndedBooksItAsLongAsItWasPlayed) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    const std::string wallClock = driver.app() + "-wall-clock";
    qxtest::writeFile(wallClock, "0");
    std::map<std::string, std::string> environment = {
        {"ASAN_OPTIONS", "detect_leaks=0"},
        {"QUORVEX_TEST_WALL_CLOCK", wallClock},
        {"QX_PLAYED_SECONDS", "300"},
        {"QX_PROBE_FILE", driver.app() + "-probe.txt"},
        {"QUORVEX_TEST_HOLD_AFTER_GAME", driver.app() + "-never-written"}};
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    qxtest::startFirstSystemsGame(driver, "1");
    ASSERT_TRUE(driver.waitForLog("test build: held after the game")) << driver.log();
    driver.kill();

    // Started again an hour after the game: its 300 s, once, not the hour after it.
    qxtest::writeFile(wallClock, "3900");
    environment.erase("QUORVEX_TEST_HOLD_AFTER_GAME");
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    EXPECT_EQ(driver.stop(), 0);
    // The game's 300 s and what a loaded machine took around its end.
    qxtest::expectAnEighthPlayOf(driver, 300, 600);
}

}  // namespace
