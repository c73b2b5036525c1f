// The data folder on a drive of its own, as a USB stick is, pulled while the program runs and put
// back. Linux: mounted on the data folder's own path (the root of a stick that holds a portable
// install) or on the folder above it, pulled with a lazy unmount, which leaves the mount point as
// an unplugged stick does. Windows: a drive letter that shows the folder above it, the program
// started from there; pulled, the letter is gone. Neither what stays in its place, nor an empty
// stick, nor another install's stick is taken for the data folder: home says so at once, nothing
// is written there, a setting changed meanwhile is saved once it is back, and a game that ran
// while it was gone keeps its play.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/drive_slot.h"
#include "tests/support/library_records.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/usage_stats_steps.h"

namespace {

namespace fs = std::filesystem;

struct DriveCase {
    const char* name;
    bool ownPath;  // the stick's root is the data folder, else a folder on it
};

#if defined(_WIN32)
const DriveCase kDriveCases[] = {{"a drive letter that shows the folder above it", false}};
#else
const DriveCase kDriveCases[] = {{"mounted on its own path", true},
                                 {"mounted on the folder above it", false}};
#endif

TEST(DataFolderDriveEndToEnd, AStickPulledAtHomeOrDuringAGameIsSeenAwayAndNoOtherIsTakenForIt) {
    for (const DriveCase& driveCase : kDriveCases) {
        SCOPED_TRACE(driveCase.name);
        qxtest::UiDriver driver(qxtest::testBuild());
        qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
        qxtest::TempFolder outside;
        const std::string onTheStick = driveCase.ownPath ? "" : "/app";
#if defined(_WIN32)
        // The app folder stays where it is; the letter shows the folder above it.
        const std::string stickFolder = fs::path(driver.app()).parent_path().string();
        qxtest::DriveSlot slot("");
        if (!slot.ready()) GTEST_SKIP() << slot.why();
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        driver.startFrom(slot.path() + "\\app");
#else
        // The app folder, which is the data folder, goes onto the stick, which is mounted where
        // it was.
        const std::string stickFolder = outside.path() + "/stick";
        const std::string onStick = stickFolder + onTheStick;
        fs::create_directories(fs::path(onStick).parent_path());
        fs::rename(driver.app(), onStick);
        qxtest::DriveSlot slot(driveCase.ownPath ? driver.app()
                                                 : fs::path(driver.app()).parent_path().string());
        if (!slot.ready()) GTEST_SKIP() << slot.why();
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        // The log on the stick, which the program writes on to while the stick is pulled.
        driver.readLogAt(onStick + "/config/quorvex/logs/halvorn.log");
#endif

        const std::string wallClock = outside.path() + "/wall-clock";
        const std::string gate = outside.path() + "/game-goes-on";
        qxtest::writeFile(wallClock, "0");
        ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"},
                                  {"QUORVEX_TEST_WALL_CLOCK", wallClock},
                                  {"QX_PLAYED_SECONDS", "70"},
                                  {"QUORVEX_TEST_HOLD_IN_GAME", gate}}));
        ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

        // Idle at home, and a setting changed while it is gone.
        const std::string awayHome = "test build: home says The data folder can't be reached: ";
        ASSERT_TRUE(slot.pull()) << slot.why();
        EXPECT_TRUE(driver.waitForLog(awayHome)) << driver.log();
        ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
        EXPECT_TRUE(
            driver.waitForLog("test build: toast The data folder can't be reached (a drive "
                              "unplugged?): your changes are kept and saved once it is "
                              "back"))
            << driver.log();
#if !defined(_WIN32)
        // Nothing was made in the data folder's place.
        if (driveCase.ownPath) {
            EXPECT_TRUE(fs::is_empty(driver.app()));
        } else {
            EXPECT_FALSE(fs::exists(driver.app()));
        }
#endif
        // Another install's stick in its place is not taken for it, and nothing is written there.
        const std::string otherStick = outside.path() + "/other";
        const std::string otherConfig = otherStick + onTheStick + "/config/quorvex";
        fs::create_directories(otherConfig);
        ASSERT_TRUE(slot.plug(otherStick)) << slot.why();
        EXPECT_TRUE(driver.waitForLog("test build: home says Another Quorvex install stands at "))
            << driver.log();
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        EXPECT_TRUE(fs::is_empty(otherConfig));
        EXPECT_TRUE(driver.waitForLog("the data folder is back")) << driver.log();

        // During a game of 70 s; the session after it opens with an empty stick in its place.
        qxtest::startFirstSystemsGame(driver, "1");
        ASSERT_TRUE(driver.waitForLog("test build: held in the game")) << driver.log();
        ASSERT_TRUE(slot.pull()) << slot.why();
        const std::string emptyStick = outside.path() + "/empty";
        fs::create_directories(emptyStick);
        ASSERT_TRUE(slot.plug(emptyStick)) << slot.why();
        const size_t logged = driver.log().size();
        qxtest::writeFile(gate, "");
        EXPECT_TRUE(driver.waitForLog(awayHome, 300, logged)) << driver.log();
        EXPECT_TRUE(fs::is_empty(emptyStick));
        // The stick comes back a quarter of an hour after the game's end.
        qxtest::writeFile(wallClock, "970");
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        EXPECT_TRUE(driver.waitForLog("the data folder is back", 300, logged)) << driver.log();
        EXPECT_EQ(driver.stop(), 0) << driver.log();
        // The 70 s of the game and the real seconds around it, not the time until it was back.
        qxtest::expectAnEighthPlayOf(driver, 70, 600);
        const std::string settings = qxtest::readTextFile(driver.configFolder() + "/settings.ini");
        EXPECT_NE(settings.find("usage_stats = true"), std::string::npos) << settings;
    }
}

}  // namespace
