// The data folder on a drive of its own, as a USB stick is: mounted on the data folder's own path
// (the root of a stick that holds a portable install) or on the folder above it, pulled while
// the program runs (a lazy unmount, which leaves the mount point as an unplugged stick does) and
// put back. Neither the empty mount point that stays nor another install's stick is taken for
// the data folder, home says so at once, nothing is written in its place, and a game that ran
// while it was gone keeps its play.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/drive_slot.h"
#include "tests/support/library_records.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"

namespace {

namespace fs = std::filesystem;

struct MountCase {
    const char* name;
    bool ownPath;  // on the data folder's own path, else on the folder above it
};

TEST(DataFolderMountEndToEnd, AStickPulledAtHomeOrDuringAGameIsSeenAwayAndTheGameKeepsItsPlay) {
    for (const MountCase& mountCase : {MountCase{"own path", true}, MountCase{"parent", false}}) {
        SCOPED_TRACE(mountCase.name);
        qxtest::UiDriver driver(qxtest::testBuild());
        qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
        qxtest::TempFolder outside;
        const std::string stickFolder = outside.path() + "/stick";
        const std::string mountPoint =
            mountCase.ownPath ? driver.app() : fs::path(driver.app()).parent_path().string();
        // The app folder, which is the data folder, goes onto the stick.
        const std::string onStick = mountCase.ownPath ? stickFolder : stickFolder + "/app";
        fs::create_directories(fs::path(onStick).parent_path());
        fs::rename(driver.app(), onStick);
        qxtest::DriveSlot slot(mountPoint);
        if (!slot.ready()) GTEST_SKIP() << slot.why();
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        // The log on the stick, which the program writes on to while the stick is pulled.
        driver.readLogAt(onStick + "/config/quorvex/logs/halvorn.log");

        const std::string wallClock = outside.path() + "/wall-clock";
        const std::string gate = outside.path() + "/game-goes-on";
        qxtest::writeFile(wallClock, "0");
        ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"},
                                  {"QUORVEX_TEST_WALL_CLOCK", wallClock},
                                  {"QX_PLAYED_SECONDS", "70"},
                                  {"QUORVEX_TEST_HOLD_IN_GAME", gate}}));
        ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

        // Idle at home.
        const std::string awayHome = "test build: home says The data folder can't be reached: ";
        ASSERT_TRUE(slot.pull()) << slot.why();
        EXPECT_TRUE(driver.waitForLog(awayHome)) << driver.log();
        // Another install's stick in its place is not taken for it, and nothing is written there.
        const std::string otherStick = outside.path() + "/other";
        const std::string otherConfig =
            otherStick + (mountCase.ownPath ? "" : "/app") + "/config/quorvex";
        fs::create_directories(otherConfig);
        ASSERT_TRUE(slot.plug(otherStick)) << slot.why();
        EXPECT_TRUE(driver.waitForLog("test build: home says Another Quorvex install stands at "))
            << driver.log();
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        EXPECT_TRUE(fs::is_empty(otherConfig));
        EXPECT_TRUE(driver.waitForLog("the data folder is back")) << driver.log();

        // During a game of 70 s, and the session after it.
        qxtest::startFirstSystemsGame(driver, "1");
        ASSERT_TRUE(driver.waitForLog("test build: held in the game")) << driver.log();
        ASSERT_TRUE(slot.pull()) << slot.why();
        const size_t logged = driver.log().size();
        qxtest::writeFile(gate, "");
        EXPECT_TRUE(driver.waitForLog(awayHome, 300, logged)) << driver.log();
        // Nothing was made in the data folder's place.
        if (mountCase.ownPath) {
            EXPECT_TRUE(fs::is_empty(driver.app()));
        } else {
            EXPECT_FALSE(fs::exists(driver.app()));
        }
        // The stick comes back a quarter of an hour after the game's end.
        qxtest::writeFile(wallClock, "970");
        ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
        EXPECT_TRUE(driver.waitForLog("the data folder is back", 300, logged)) << driver.log();
        EXPECT_EQ(driver.stop(), 0) << driver.log();
        // The 70 s of the game and the real seconds around it, not the time until it was back.
        qxtest::expectAnEighthPlayOf(driver, 70, 600);
    }
}

}  // namespace
