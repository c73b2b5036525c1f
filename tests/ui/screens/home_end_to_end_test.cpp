// The home screen of the real program on a private X display, driven by key presses.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::UiDriver;

const Rgb kAlpha{200, 40, 40};
const Rgb kBeta{40, 160, 60};
const Rgb kGamma{40, 80, 200};
const Rgb kSelect{204, 119, 255};  // the built-in theme's selection ring

// Inside the selected carousel card's body in the handheld and the TV layout, clear of its
// texts and its sheen.
constexpr int kCardX = 600, kCardY = 460;

Rgb dimmed(Rgb c) {
    return {static_cast<uint8_t>(c.r * 0.6f), static_cast<uint8_t>(c.g * 0.6f),
            static_cast<uint8_t>(c.b * 0.6f)};
}

// The ring left of the selected card; its x depends on the layout's card width. -1: none.
constexpr int kRingY = 400;
int ringX(const Screenshot& shot) {
    for (int x = 460; x < 500; ++x) {
        if (qxtest::near(shot.at(x, kRingY), kSelect)) return x;
    }
    return -1;
}
bool ringLeftOfSelectedCard(const Screenshot& shot) {
    return ringX(shot) >= 0;
}

// A sanitized program reports two 56-byte blocks of a library unloaded before exit, which it
// can't name, as leaks and ends with 1. Address checks stay on; the home screen's own leaks
// are checked in process by the drawing tests.
const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

void prepare(UiDriver& driver, const std::string& settings) {
    qxtest::writeThreeSystems(driver);
    driver.writeSettings(settings);
}

// The first frame after start-up, once the home screen shows the first system.
Screenshot homeShown(UiDriver& driver, const std::string& name, int x, int y, Rgb colour) {
    EXPECT_TRUE(driver.waitForLog("first frame shown"));
    return qxtest::screenShowing(
        driver, name, [&](const Screenshot& s) { return qxtest::near(s.at(x, y), colour); }, 300,
        100);
}

TEST(HomeEndToEnd, CarouselMovesBothWaysAndOpensASystem) {
    UiDriver driver;
    prepare(driver, qxtest::kQuietSettings);
    ASSERT_TRUE(driver.start(kChildEnvironment));

    const Screenshot first = homeShown(driver, "1-home", kCardX, kCardY, kAlpha);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(qxtest::near(first.at(kCardX, kCardY), kAlpha));
    EXPECT_TRUE(ringLeftOfSelectedCard(first));

    driver.pressKey("Right");
    const Screenshot right = driver.screenshotChangedAt("2-right", first, kCardX, kCardY);
    EXPECT_TRUE(qxtest::near(right.at(kCardX, kCardY), kBeta));
    EXPECT_TRUE(ringLeftOfSelectedCard(right));

    driver.pressKey("Left");
    const Screenshot left = driver.screenshotChangedAt("3-left", right, kCardX, kCardY);
    EXPECT_TRUE(qxtest::near(left.at(kCardX, kCardY), kAlpha));

    // Left on the first system wraps to the last.
    driver.pressKey("Left");
    const Screenshot wrapped = driver.screenshotChangedAt("4-wrapped", left, kCardX, kCardY);
    EXPECT_TRUE(qxtest::near(wrapped.at(kCardX, kCardY), kGamma));

    ASSERT_TRUE(ringLeftOfSelectedCard(wrapped));
    driver.pressKey("Return");
    const Screenshot opened =
        driver.screenshotChangedAt("5-opened", wrapped, ringX(wrapped), kRingY);
    // The games screen may show the system's colour, but not inside the home's ring.
    EXPECT_FALSE(ringLeftOfSelectedCard(opened) && qxtest::near(opened.at(kCardX, kCardY), kGamma));

    EXPECT_EQ(driver.stop(), 0);
    EXPECT_NE(driver.log().find("Quorvex closed (0)"), std::string::npos) << driver.log();
}

TEST(HomeEndToEnd, GridShowsTheSameSystems) {
    UiDriver driver;
    prepare(driver, std::string(qxtest::kQuietSettings) + "home_layout=1\n");
    ASSERT_TRUE(driver.start(kChildEnvironment));

    // Medium cards in four columns of 295 px, the first row from y 120.
    const Screenshot grid = homeShown(driver, "1-grid", 70, 280, kAlpha);
    ASSERT_TRUE(grid.ok());
    EXPECT_TRUE(qxtest::near(grid.at(70, 280), kAlpha));
    EXPECT_TRUE(qxtest::near(grid.at(57, 200), kSelect));
    EXPECT_TRUE(qxtest::near(grid.at(365, 280), dimmed(kBeta)));
    EXPECT_TRUE(qxtest::near(grid.at(660, 280), dimmed(kGamma)));

    driver.pressKey("Right");
    const Screenshot right = driver.screenshotChangedAt("2-right", grid, 365, 280);
    EXPECT_TRUE(qxtest::near(right.at(365, 280), kBeta));
    EXPECT_TRUE(qxtest::near(right.at(70, 280), dimmed(kAlpha)));

    EXPECT_EQ(driver.stop(), 0);
    EXPECT_NE(driver.log().find("Quorvex closed (0)"), std::string::npos) << driver.log();
}

// Alt with the keypad's Enter, as Alt+Return, is the full-screen toggle and no A: pressed
// twice each (to a window and back), they leave the home screen as it was, and the keypad's
// Enter alone then opens the selected system. (Where the screen is larger than the picture, the
// full-screen test shows the window they switch to.)
TEST(HomeEndToEnd, AltWithEitherEnterIsNoA) {
    UiDriver driver(qxtest::testBuild());
    // An Enter taken as A would open the system and then start its game, which ends at once.
    driver.writeSystems("Alpha | sdmc:/roms/alpha | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #C82828\n");
    driver.writeAppFile("roms/alpha/One.bin", "x");
    driver.writeSettings();
    ASSERT_TRUE(driver.start(kChildEnvironment));
    const Screenshot home = homeShown(driver, "1-home", kCardX, kCardY, kAlpha);
    ASSERT_TRUE(qxtest::near(home.at(kCardX, kCardY), kAlpha)) << home.path;
    for (const char* chord : {"alt+KP_Enter", "alt+Return"}) {
        driver.pressKey(chord);
        driver.pressKey(chord);
    }
    // An Enter that reached the screen has been acted on two frames later. Below the header,
    // whose logo turns, the screen is as it was.
    ASSERT_TRUE(driver.waitForFrame());
    ASSERT_TRUE(driver.waitForFrame());
    const Screenshot after = driver.screenshot("2-after");
    EXPECT_FALSE(qxtest::changedIn(home, after, 0, 150, 1280, 570)) << after.path;
    EXPECT_EQ(driver.log().find("launching"), std::string::npos) << driver.log();
    driver.pressKey("KP_Enter");
    EXPECT_TRUE(driver.screenshotChangedIn("3-opened", after, 0, 150, 1280, 570).ok());
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
