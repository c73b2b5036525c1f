// A portable install at the root of a stick mounted on its own folder, pulled while the real
// program runs: the empty mount point stays at the data folder's path. A setting changed
// meanwhile makes nothing in the mount point; the save is told as the data folder that can't be
// reached, and once the stick is plugged back the setting is saved onto it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/drive_slot.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/usage_stats_steps.h"

namespace {

TEST(DataFolderMountPointEndToEnd, ASettingChangedWhileTheMountPointStandsEmptyLandsOnTheStick) {
    qxtest::UiDriver driver(qxtest::testBuild());
    driver.writeSettings(std::string(qxtest::kQuietSettings) + "show_all=true\n");
    // The whole portable install on the stick, mounted on its own folder.
    const std::string stick = driver.app() + "-stick";
    std::filesystem::rename(driver.app(), stick);
    qxtest::DriveSlot slot(driver.app());
    if (!slot.ready()) GTEST_SKIP() << slot.why();
    ASSERT_TRUE(slot.plug(stick)) << slot.why();
    // The log on the stick, which the program writes on to while the stick is pulled.
    driver.readLogAt(stick + "/config/quorvex/logs/halvorn.log");
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

    ASSERT_TRUE(slot.pull()) << slot.why();
    ASSERT_TRUE(qxtest::entriesBelow(driver.app()).empty());
    ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
    const bool told = driver.waitForLog(
        "test build: toast The data folder can't be reached (a drive "
        "unplugged?): your changes are kept and saved once it is back");
    // Nothing was made or written in the mount point.
    EXPECT_EQ(qxtest::entriesBelow(driver.app()), std::set<std::string>());
    ASSERT_TRUE(told) << driver.log();
    EXPECT_EQ(driver.log().find("Your changes can't be saved"), std::string::npos) << driver.log();

    ASSERT_TRUE(slot.plug(stick)) << slot.why();
    EXPECT_TRUE(driver.waitForLog("the data folder is back")) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    const std::string settings = qxtest::readTextFile(stick + "/config/quorvex/settings.ini");
    EXPECT_NE(settings.find("usage_stats = true\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("show_all = true\n"), std::string::npos) << settings;
}

}  // namespace
