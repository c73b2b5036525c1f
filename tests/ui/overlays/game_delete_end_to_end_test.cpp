// End to end, in both editions: Delete game on a game whose ROM folder lies outside the data
// folder (another drive). The first press says that the program deletes only inside it and
// arms nothing, and so does each press after it; the file stays where it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

TEST(GameDeleteEndToEnd, AGameOutsideTheDataFolderIsKeptAndEachPressSaysWhy) {
    qxtest::UiDriver driver(qxtest::testBuild());
    const std::string outside =
        std::filesystem::path(driver.app()).parent_path().string() + "/other-drive";
    qxtest::writeFile(outside + "/Fixed Game.bin", "rom");
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    driver.writeSystems("Test | " + outside + " | sdmc:/emus/default.sh | bin | rom | #C82828\n");
    driver.writeSettings();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    // The clock stands still, so that the second press would fall within an armed delete's time.
    ASSERT_TRUE(driver.holdClock(true));
    // A opens the system, Y its game's options; Up wraps to Close, once more is Delete game.
    for (const char* key : {"Return", "y", "Up", "Up"}) driver.pressKey(key);
    const std::string told =
        "on screen: Fixed Game lies outside the data folder, and Quorvex deletes only inside it. "
        "Nothing was deleted";
    for (int pressed = 1; pressed <= 2; ++pressed) {
        const size_t before = driver.log().size();
        driver.pressKey("Return");
        ASSERT_TRUE(driver.waitForLog(told, 300, before)) << driver.log();
        const qxtest::Screenshot shot =
            qxtest::screenShowing(driver, std::to_string(pressed) + "-told", qxtest::toastShown);
        EXPECT_TRUE(qxtest::toastShown(shot)) << shot.path;
    }
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(qxtest::readFile(outside + "/Fixed Game.bin"), "rom");
}

}  // namespace
