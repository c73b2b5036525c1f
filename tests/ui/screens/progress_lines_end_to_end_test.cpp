// End to end: the box-art download's progress line on the real program's screen, while the
// picture list waits at a local HTTPS server. On the home carousel and in the Vexa view it lies
// over bare background only, every text there staying as it was; over the game options it
// takes the band below their rows, and so does a toast, leaving the rows as they were.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/thumb_server.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::Screenshot;
using qxtest::UiDriver;

// The hint row's top edge: above it the screens draw what the progress line must not cover.
constexpr int kHintRowTop = 662;

struct Box {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The mouse-only window buttons along the top edge, which show while the mouse moves.
constexpr Box kWindowButtons{1176, 0, 94, 24};

// The first pixel above the hint row, outside `allowed` and the window buttons, that differs
// between the two screenshots where `before` showed anything but the background (the colour of
// its row at the screen's left edge, which the screens leave bare): "" when there is none.
std::string changeOverContent(const Screenshot& before, const Screenshot& after,
                              const Box& allowed = {0, 0, 0, 0}) {
    if (!before.ok() || !after.ok()) return "a screenshot is missing";
    for (int y = 0; y < kHintRowTop; ++y) {
        const qxtest::Rgb background = before.at(2, y);
        for (int x = 0; x < 1280; ++x) {
            if (before.at(x, y) == after.at(x, y) || allowed.holds(x, y) ||
                kWindowButtons.holds(x, y)) {
                continue;
            }
            if (!qxtest::near(before.at(x, y), background, 6)) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "";
}

// A screenshot the same as the one before it, once `shows` holds.
Screenshot stillShowing(UiDriver& driver, const std::string& name,
                        const std::function<bool(const Screenshot&)>& shows) {
    Screenshot previous;
    return qxtest::screenShowing(driver, name, [&](const Screenshot& s) {
        const bool still =
            previous.ok() && shows(s) && !qxtest::changedIn(s, previous, 0, 0, 1280, 720);
        previous = s;
        return still;
    });
}

Screenshot still(UiDriver& driver, const std::string& name) {
    return stillShowing(driver, name, [](const Screenshot&) { return true; });
}

class ProgressLinesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        certificate_ = webtest::makeCertificate(folder_.path(), "host");
        // The Game Boy's picture lists, from the site and from GitHub, wait at the server in
        // turn until the test ends, each until the program gives up on it: the download stands
        // at its first step with its progress line shown.
        thumbtest::Reply held{200, "text/plain", "Named_Boxarts/Alpha\n"};
        held.held = true;
        host_ = std::make_unique<thumbtest::ThumbServer>(
            certificate_, std::map<std::string, thumbtest::Reply>{
                              {thumbtest::proxyListTarget, held}, {thumbtest::treeTarget, held}});
        driver_.writeAppFile("config/quorvex/cacert.pem", qxtest::readFile(certificate_.cert));
        driver_.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
        driver_.writeSystems(
            "Game Boy | sdmc:/roms/gb | sdmc:/emus/default.sh | gb | rom | #2828C8\n");
        for (const char* game : {"Alpha", "Beta", "Gamma", "Delta"}) {
            driver_.writeAppFile(std::string("roms/gb/") + game + ".gb", "rom");
        }
        driver_.writeSettings(std::string(qxtest::kQuietSettings) + "media=false\n");
        std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
        for (const char* service : {"QUORVEX_SITE", "QUORVEX_GITHUB_API", "QUORVEX_GITHUB_RAW"}) {
            environment[service] = host_->base();
        }
        ASSERT_TRUE(driver_.start(environment));
        ASSERT_TRUE(driver_.waitForLog("first frame shown"));
        // The clock stands still, so that only the progress line and the toast change the
        // screen: the logo, which turns with it, too.
        ASSERT_TRUE(driver_.holdClock(true));
    }
    void TearDown() override {
        host_->openGate();
        EXPECT_EQ(driver_.stop(), 0);
    }
    // X on the games screen; the screenshot once the line shows, changed from `before` above
    // the hint row.
    Screenshot startBoxArt(const std::string& name, const Screenshot& before) {
        driver_.pressKey("x");
        EXPECT_TRUE(host_->waitForHeld(1));
        return stillShowing(driver_, name, [&](const Screenshot& s) {
            return qxtest::changedIn(s, before, 0, 0, 1280, kHintRowTop);
        });
    }

    qxtest::TempFolder folder_;
    webtest::Certificate certificate_;
    std::unique_ptr<thumbtest::ThumbServer> host_;
    UiDriver driver_{qxtest::testBuild()};
};

TEST_F(ProgressLinesEndToEnd, OnHomeAndInTheVexaViewTheLineLiesOverBareBackground) {
    const Screenshot home = still(driver_, "1-home");
    driver_.pressKey("Return");
    ASSERT_TRUE(driver_.waitForFrame());
    const Screenshot games = still(driver_, "2-games");
    const Screenshot running = startBoxArt("3-games-running", games);
    EXPECT_TRUE(qxtest::changedIn(running, games, 0, 0, 1280, kHintRowTop)) << running.path;
    EXPECT_EQ(changeOverContent(games, running), "") << running.path << " against " << games.path;

    driver_.pressKey("Escape");
    const Screenshot homeRunning = stillShowing(
        driver_, "4-home-running",
        [&](const Screenshot& s) { return qxtest::changedIn(s, home, 0, 0, 1280, kHintRowTop); });
    EXPECT_TRUE(qxtest::changedIn(homeRunning, home, 0, 0, 1280, kHintRowTop)) << homeRunning.path;
    EXPECT_EQ(changeOverContent(home, homeRunning), "")
        << homeRunning.path << " against " << home.path;
}

TEST_F(ProgressLinesEndToEnd, OverTheGameOptionsTheLineAndAToastTakeTheBandBelowTheRows) {
    // The band between the last row's highlight and the panel's bottom edge, which the summary
    // leaves to them.
    const Box band{260, 615, 760, 695 - 615};
    driver_.pressKey("Return");
    driver_.pressKey("y");
    ASSERT_TRUE(driver_.waitForFrame());
    const Screenshot options = still(driver_, "1-options");
    driver_.pressKey("Escape");
    driver_.pressKey("x");
    ASSERT_TRUE(host_->waitForHeld(1));
    driver_.pressKey("y");
    ASSERT_TRUE(driver_.waitForFrame());
    const Screenshot running = stillShowing(driver_, "2-options-running", [&](const Screenshot& s) {
        return qxtest::changedIn(s, options, band.x, band.y, band.w, band.h);
    });
    EXPECT_TRUE(qxtest::changedIn(running, options, band.x, band.y, band.w, band.h))
        << running.path;
    EXPECT_EQ(changeOverContent(options, running, band), "")
        << running.path << " against " << options.path;

    // "Nothing to undo": the toast takes the band, the rows and all else stay as they were.
    driver_.pressKey("F6");
    const Screenshot told = stillShowing(driver_, "3-options-toast", [&](const Screenshot& s) {
        return qxtest::changedIn(s, running, 0, 0, 1280, kHintRowTop);
    });
    EXPECT_TRUE(qxtest::changedIn(told, running, band.x, band.y, band.w, band.h)) << told.path;
    EXPECT_EQ(changeOverContent(options, told, band), "")
        << told.path << " against " << options.path;
}

}  // namespace
