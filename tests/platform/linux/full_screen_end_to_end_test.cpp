// The real program on a bare X server, with no window manager (as on a TV box started with
// xinit), whose screen is larger than the 1280 x 720 picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::Rgb;
using qxtest::Screenshot;

constexpr Rgb kBuiltInBottom{14, 8, 24};  // the bottom of the built-in background
constexpr Rgb kHintText{169, 156, 196};

// Where the picture lies on the screen.
struct Box {
    int x, y, width, height;
};

// The picture's corners at the box's corners: the background's top and bottom at the four
// corners, the header's logo at the top left and the hint row's last hint ("(+) Exit") at the
// bottom right.
bool showsWholePicture(const Screenshot& shot, Box box) {
    if (!shot.ok()) return false;
    const double scale = box.width / 1280.0;
    const auto x = [&](int logical) { return box.x + static_cast<int>(logical * scale); };
    const auto y = [&](int logical) { return box.y + static_cast<int>(logical * scale); };
    const auto size = [&](int logical) { return static_cast<int>(logical * scale); };
    const int right = box.x + box.width - 2, bottom = box.y + box.height - 2;
    return qxtest::showsColour(shot, box.x + 1, box.y + 1, qxtest::kBuiltInTop) &&
           qxtest::showsColour(shot, right, box.y + 1, qxtest::kBuiltInTop) &&
           qxtest::showsColour(shot, box.x + 1, bottom, kBuiltInBottom) &&
           qxtest::showsColour(shot, right, bottom, kBuiltInBottom) &&
           qxtest::showsColourIn(shot, x(40), y(15), size(80), size(75), qxtest::kBuiltInAccent) &&
           qxtest::showsColourIn(shot, x(1150), y(675), size(95), size(30), kHintText);
}

TEST(FullScreenEndToEnd, WithoutAWindowManagerFullScreenCoversTheDisplayAndF11GivesTheWindow) {
    qxtest::UiDriver ui;
    ui.writeSystems("Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n");
    ui.writeSettings();
    ASSERT_TRUE(ui.start({}, 1920, 1080));
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();

    const Box screen{0, 0, 1920, 1080};
    const Screenshot full = qxtest::screenShowing(
        ui, "full-screen", [&](const Screenshot& shot) { return showsWholePicture(shot, screen); });
    EXPECT_TRUE(showsWholePicture(full, screen)) << full.path;

    // The window of the picture's own size, in the middle of the screen.
    ui.pressKey("F11");
    const Box window{320, 180, 1280, 720};
    const Screenshot windowed = qxtest::screenShowing(
        ui, "windowed", [&](const Screenshot& shot) { return showsWholePicture(shot, window); });
    EXPECT_TRUE(showsWholePicture(windowed, window)) << windowed.path;
    EXPECT_TRUE(qxtest::showsColour(windowed, 10, 10, Rgb{0, 0, 0})) << "the bare screen around it";

    ui.pressKey("F11");
    const Screenshot again = qxtest::screenShowing(
        ui, "full-screen-again",
        [&](const Screenshot& shot) { return showsWholePicture(shot, screen); });
    EXPECT_TRUE(showsWholePicture(again, screen)) << again.path;
    EXPECT_EQ(ui.stop(), 0) << ui.log() << ui.output();
}

}  // namespace
