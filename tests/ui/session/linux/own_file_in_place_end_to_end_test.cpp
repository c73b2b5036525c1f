// End to end on a private display: with a FIFO that no program writes in place of
// last-launch.txt, the real program shows its first frame, quits at Ctrl+Q, and leaves the FIFO
// as it was; the log names it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

TEST(OwnFileInPlaceEndToEnd, AFifoAsLastLaunchTxtHoldsNeitherTheFirstFrameNorTheQuit) {
    qxtest::UiDriver driver;
    driver.writeSystems("Test System | sdmc:/roms/test | /bin/true | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Game.bin", "x");
    const std::string fifo = driver.configFolder() + "/last-launch.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    EXPECT_NE(driver.log().find("/last-launch.txt is not a plain file"), std::string::npos)
        << driver.log();
    EXPECT_EQ(driver.stop(), 0) << driver.log();
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
}

}  // namespace
