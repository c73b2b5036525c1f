// A second start of the real program on the data folder of one that runs on a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

// It says so on stderr and ends by itself with 1, with no window of its own: no message box
// waits for a click, which a TV with only a controller could never give.
TEST(SecondStartEndToEnd, SaysSoOnStderrAndEndsWithoutAWindow) {
    qxtest::UiDriver ui;
    ui.writeSystems("Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n");
    ui.writeSettings();
    ASSERT_TRUE(ui.start());
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    // The windows on the display with the program's title. xwininfo lists SDL's message box
    // among them, which xdotool's search doesn't find.
    const auto windowsNamed = [&] {
        const qxtest::ChildResult tree = qxtest::runChild({"/usr/bin/xwininfo", "-root", "-tree"},
                                                          {{"DISPLAY", ui.display()}}, 60);
        return qxtest::occurrences(tree.output, "\"Quorvex Halvorn\":");
    };
    ASSERT_EQ(windowsNamed(), 1);
    int most = 1;
    const qxtest::ChildResult second = qxtest::runChild(
        {ui.app() + "/quorvex"},
        {{"DISPLAY", ui.display()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}, 60,
        ui.app(), [&](pid_t) { most = std::max(most, windowsNamed()); });
    EXPECT_TRUE(second.exited && second.exitCode == 1) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running\n"), std::string::npos)
        << second.output;
    EXPECT_EQ(most, 1) << "the second start opened a window";
    EXPECT_EQ(ui.stop(), 0) << ui.log() << ui.output();
}

}  // namespace
