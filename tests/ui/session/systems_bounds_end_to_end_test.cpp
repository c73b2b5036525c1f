// End to end: a systems.ini of tens of thousands of systems, each with its own ROM folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/systems_file.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

TEST(SystemsBoundsEndToEnd, AHugeSystemsIniStartsWithItsFirstSystemsAndTheirFoldersOnly) {
    qxtest::UiDriver driver;
    driver.writeSettings();
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        const std::string n = std::to_string(i);
        // The number is in each name and ROM folder, so no two systems share a folder and one
        // system too many would add a folder to the count below.
        text += "System " + n + " | sdmc:/roms/s" + n + " | /bin/true | gb\r\n";
    }
    qxtest::writeFile(driver.configFolder() + "/systems.ini", text);
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    driver.screenshot("home with the toast");
    EXPECT_EQ(driver.stop(), 0);

    // Read again after the stop, so that the log holds what the whole run wrote.
    const std::string log = driver.log();
    const std::string cap = std::to_string(library::kMaxSystems);
    EXPECT_NE(log.find("systems.ini lists more than " + cap + " systems"), std::string::npos)
        << log;
    EXPECT_NE(log.find(cap + " systems, 0 games"), std::string::npos) << log;
    // A count alone could be right with the wrong folders, so the last one is checked by name too.
    // Numbering starts at 0: with a limit of 100, the folders would be s0 to s99.
    size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(driver.app() + "/roms")) {
        (void)entry;
        ++folders;
    }
    EXPECT_EQ(folders, library::kMaxSystems);
    EXPECT_TRUE(std::filesystem::is_directory(driver.app() + "/roms/s" +
                                              std::to_string(library::kMaxSystems - 1)));
}

}  // namespace
