// The data folder on a stick that is pulled while the real program runs, leaving the empty mount
// point at its path: a portable install at the root of a stick mounted on the data folder's own
// path, and a stick mounted on Documents above the data folder. A setting changed meanwhile
// makes nothing in the mount point; the save is told as the data folder that can't be reached,
// and once the stick is plugged back the setting is saved onto it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "tests/support/drive_slot.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

struct Layout {
    const char* name;
    bool onParent;  // the stick is mounted on Documents, and holds the folder Quorvex
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class DataFolderMountPointEndToEnd : public ::testing::TestWithParam<Layout> {};

// Every entry below a folder, folders too.
std::set<std::string> entriesBelow(const std::string& folder) {
    std::set<std::string> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        entries.insert(std::filesystem::relative(it->path(), folder).generic_string());
    }
    return entries;
}

// The settings overlay's body left of its page column.
bool settingsShown(const qxtest::Screenshot& shot) {
    return qxtest::showsColour(shot, 64, 300, qxtest::kBuiltInPanel, 4);
}

TEST_P(DataFolderMountPointEndToEnd, ASettingChangedWhileTheMountPointStandsEmptyLandsOnTheStick) {
    qxtest::UiDriver driver(qxtest::testBuild());
    driver.writeSettings(std::string(qxtest::kQuietSettings) + "show_all=true\n");
    const std::string stick = driver.app() + "-stick";
    std::string mountPoint = driver.app();
    std::string onStick = stick;  // the data folder as the stick holds it
    std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    if (GetParam().onParent) {
        // The data folder in Documents, on the stick: the settings go along.
        const std::string home = driver.app() + "-home";
        mountPoint = home + "/Documents";
        onStick = stick + "/Quorvex";
        std::filesystem::create_directories(onStick + "/config/quorvex");
        std::filesystem::rename(driver.configFolder() + "/settings.ini",
                                onStick + "/config/quorvex/settings.ini");
        std::filesystem::remove(driver.app() + "/portable.txt");
        environment["HOME"] = home;
        environment["XDG_CONFIG_HOME"] = "";
    } else {
        // The whole portable install on the stick, mounted on its own folder.
        std::filesystem::rename(driver.app(), stick);
    }
    qxtest::DriveSlot slot(mountPoint);
    if (!slot.ready()) GTEST_SKIP() << slot.why();
    ASSERT_TRUE(slot.plug(stick)) << slot.why();
    // The log on the stick, which the program writes on to while the stick is pulled.
    driver.readLogAt(onStick + "/config/quorvex/logs/halvorn.log");
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

    // Pulled: the empty mount point stays, and the log goes on on the stick.
    ASSERT_TRUE(slot.pull()) << slot.why();
    ASSERT_TRUE(entriesBelow(mountPoint).empty());
    // Usage stats, off by default, turned on: the overlay saves as it closes.
    driver.pressKey("Tab");
    const qxtest::Screenshot opened = qxtest::screenShowing(driver, "1-settings", settingsShown);
    ASSERT_TRUE(settingsShown(opened)) << opened.path;
    for (int page = 0; page < 5; ++page) driver.pressKey("e");
    for (int row = 0; row < 3; ++row) driver.pressKey("Down");
    driver.pressKey("Return");
    driver.pressKey("Escape");
    EXPECT_TRUE(
        driver.waitForLog("test build: toast The data folder can't be reached (a drive "
                          "unplugged?): your changes are kept and saved once it is back"))
        << driver.log();
    const std::string pulledLog = driver.log();
    EXPECT_EQ(pulledLog.find("Your changes can't be saved"), std::string::npos) << pulledLog;
    // Nothing was made or written in the mount point.
    EXPECT_EQ(entriesBelow(mountPoint), std::set<std::string>());

    ASSERT_TRUE(slot.plug(stick)) << slot.why();
    EXPECT_TRUE(driver.waitForLog("the data folder is back")) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    const std::string settings = qxtest::readTextFile(onStick + "/config/quorvex/settings.ini");
    EXPECT_NE(settings.find("usage_stats = true\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("show_all = true\n"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataFolderMountPointEndToEnd,
                         ::testing::Values(Layout{"OwnPath", false}, Layout{"Parent", true}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
