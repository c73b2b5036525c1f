// The real program with no portable.txt and a home folder it may not write to: its data folder
// can't be made. The screen and standard error say so, where and why, and nothing on screen
// pretends that what the user does is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/linux/unwritable_folder.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace {

TEST(DataFolderUnmadeEndToEnd, TheScreenAndStandardErrorSayTheDataFolderCantBeMadeWhereAndWhy) {
    qxtest::UiDriver driver(qxtest::testBuild());
    std::filesystem::remove(driver.app() + "/portable.txt");
    const std::string home = driver.app() + "-home";
    std::filesystem::create_directories(home);
    const std::string folder = home + "/Documents/Quorvex";
    const qxtest::UnwritableFolder unwritable(home);
    ASSERT_TRUE(driver.start({{"HOME", home}, {"XDG_CONFIG_HOME", ""}}));
    const std::string shown =
        "test build: home says The data folder can't be made: " + folder + " (permission denied)";
    const std::string told = "test build: toast The data folder can't be made: " + folder +
                             " (permission denied): nothing can be saved";
    EXPECT_TRUE(qxtest::waitUntil(
        [&] {
            const std::string output = driver.output();
            return output.find(shown) != std::string::npos &&
                   output.find(told) != std::string::npos;
        },
        qxtest::kWaitLimit, std::chrono::milliseconds(50)))
        << driver.output();
    EXPECT_NE(driver.output().find("Quorvex's data folder can't be made: " + folder +
                                   " (permission denied)\n"),
              std::string::npos)
        << driver.output();
    EXPECT_EQ(driver.output().find("No systems found"), std::string::npos) << driver.output();
    EXPECT_EQ(driver.stop(), 0) << driver.output();
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents"));
}

}  // namespace
