// End to end: texts of the games screen and of the game options that used to lie over one
// another, on the real program's screen. The Delete game prompt leaves with its confirmation and
// never stays over the games screen's title; the Owned badge and the favourite's mark leave the
// system's name room of its own on a card; the note column begins below the position counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/fnv1a.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::Screenshot;
using qxtest::screenShowing;
using qxtest::toastShown;
using qxtest::UiDriver;

const std::vector<std::string> kGames = {
    "Blazing Adventure - Rise of the Machines (Japan) (En).nes", "Gamma.nes",
    "Super Mario Bros. 3 (USA) (Rev 1).nes"};

// One system with a name too long for a card's top line and three games, each a favourite and
// owned, the first with a note; `settings` after the quiet ones.
void prepare(UiDriver& driver, const std::string& settings) {
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    driver.writeSystems(
        "Nintendo Entertainment System | sdmc:/roms/nes | sdmc:/emus/default.sh | nes | rom | "
        "#C82828\n");
    driver.writeSettings(std::string(qxtest::kQuietSettings) + settings);
    std::string records;
    for (const std::string& game : kGames) {
        driver.writeAppFile("roms/nes/" + game, "rom");
        // Favourite and owned (the second and the eighth field).
        records += "sdmc:/roms/nes/" + game + "\t1\t\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t\t0\t0\n";
    }
    driver.writeAppFile("config/quorvex/library.tsv", records);
    driver.writeAppFile(
        "config/quorvex/journal/" + library::fnv1aText("sdmc:/roms/nes/" + kGames[0]) + "/note",
        "Level 3 door needs the red key; the whistle is behind the white block.");
}

// The Favourites entry, first on the shelf, opened from home; the games screen once it stands
// still (a screenshot the same as the one before it).
Screenshot openGames(UiDriver& driver) {
    EXPECT_TRUE(driver.waitForLog("first frame shown"));
    driver.pressKey("Return");
    EXPECT_TRUE(driver.waitForFrame());
    Screenshot previous;
    return screenShowing(driver, "1-games", [&](const Screenshot& s) {
        const bool still = previous.ok() && !qxtest::changedIn(s, previous, 0, 0, 1280, 720);
        previous = s;
        return still;
    });
}

struct Columns {
    int first = -1, last = -1;
};
// The columns of the box (x, y, w, h) that hold a pixel of a card's system name: the card's text
// colour at alpha 170, lighter than the card and not the accent of the badge and the mark.
Columns nameColumns(const Screenshot& shot, int x, int y, int w, int h) {
    Columns columns;
    for (int xx = x; xx < x + w; ++xx) {
        for (int yy = y; yy < y + h; ++yy) {
            const qxtest::Rgb c = shot.at(xx, yy);
            if (c.g > 130 && c.b < 230) {
                if (columns.first < 0) columns.first = xx;
                columns.last = xx;
                break;
            }
        }
    }
    return columns;
}

TEST(TextsApartEndToEnd, TheDeletePromptLeavesWithItsConfirmationAndNeverLiesOverTheTitle) {
    UiDriver driver(qxtest::testBuild());
    prepare(driver, "");
    ASSERT_TRUE(driver.start());
    // The clock stands still, so that nothing but the prompt could change the screen.
    ASSERT_TRUE(driver.holdClock(true));
    const Screenshot games = openGames(driver);
    // The Vexa view's title and details lines, below the cards and above the hint row.
    const auto titleUnchanged = [&](const Screenshot& s) {
        return !qxtest::changedIn(s, games, 0, 560, 1280, 660 - 560);
    };
    // Y opens the options; Up wraps to Close, once more is Delete game; A asks to confirm.
    for (const char* key : {"y", "Up", "Up", "Return"}) driver.pressKey(key);
    const Screenshot asked = screenShowing(driver, "2-asked", toastShown);
    ASSERT_TRUE(toastShown(asked)) << asked.path;
    // Another row: A no longer deletes, and the prompt leaves the band of the summary.
    driver.pressKey("Up");
    const Screenshot otherRow =
        screenShowing(driver, "3-other-row", [](const Screenshot& s) { return !toastShown(s); });
    EXPECT_FALSE(toastShown(otherRow)) << otherRow.path;
    // Asked again, then closed: the games screen's title shows as it was, with no prompt over it.
    driver.pressKey("Down");
    driver.pressKey("Return");
    ASSERT_TRUE(toastShown(screenShowing(driver, "4-asked-again", toastShown)));
    driver.pressKey("Escape");
    ASSERT_TRUE(driver.waitForFrame());
    const Screenshot closed = screenShowing(driver, "5-closed", titleUnchanged);
    EXPECT_TRUE(titleUnchanged(closed)) << closed.path << " against " << games.path;
    EXPECT_EQ(driver.stop(), 0);
}

// The right edge of the Owned badge on row y between x and x + w: its last pixel of the accent.
int badgeRight(const Screenshot& shot, int x, int y, int w) {
    int right = -1;
    for (int xx = x; xx < x + w; ++xx) {
        if (qxtest::showsColour(shot, xx, y, qxtest::kBuiltInAccent, 30)) right = xx;
    }
    return right;
}

TEST(TextsApartEndToEnd, TheSystemNameOfACardLiesBetweenItsOwnedBadgeAndItsFavouriteMark) {
    UiDriver driver(qxtest::testBuild());
    prepare(driver, "layout=1\nview=1\n");
    ASSERT_TRUE(driver.start());
    const Screenshot games = openGames(driver);
    // The handheld grid's second card, 190 px wide at (319, 112): its top line, with the badge
    // from y + 8 and the favourite's mark up to 40 px before its right edge.
    constexpr int kX = 319, kWidth = 190, kMarkLeft = kX + kWidth - 40;
    const int badge = badgeRight(games, kX, 112 + 8 + 14, kWidth / 2);
    ASSERT_GT(badge, kX) << games.path;
    const Columns name = nameColumns(games, badge + 1, 114, kX + kWidth - badge - 1, 32);
    // The name shows, a gap clear of both marks: not cut off by them.
    EXPECT_GE(name.first, badge + 3) << games.path;
    EXPECT_LE(name.last, kMarkLeft - 3) << games.path;
    EXPECT_EQ(driver.stop(), 0);
}

TEST(TextsApartEndToEnd, TheNoteColumnBeginsBelowThePositionCounter) {
    UiDriver driver(qxtest::testBuild());
    prepare(driver, "");
    ASSERT_TRUE(driver.start());
    openGames(driver);
    driver.pressKey("y");
    // The note's box in the panel's colour, right of the counter's bar.
    const auto noteTop = [](const Screenshot& s) {
        for (int y = 60; y < 400; ++y) {
            if (qxtest::showsColour(s, 1250, y, qxtest::kBuiltInPanel, 6)) return y;
        }
        return -1;
    };
    const Screenshot options =
        screenShowing(driver, "2-options", [&](const Screenshot& s) { return noteTop(s) >= 0; });
    // "1 / 3" ends at x 1220 on the line from y 96: its dimmed digits show whole above the
    // note's box.
    const int top = noteTop(options);
    int counterTop = -1, counterBottom = -1;
    for (int y = 90; y < top; ++y) {
        for (int x = 1160; x < 1222; ++x) {
            if (options.at(x, y).r > 50) {
                if (counterTop < 0) counterTop = y;
                counterBottom = y;
            }
        }
    }
    EXPECT_GE(counterBottom - counterTop, 12) << options.path;
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
