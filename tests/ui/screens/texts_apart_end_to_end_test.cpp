// End to end: texts of the home, games and Store screens and of the game options that used to
// lie over one another or past their boxes, on the real program's screen. The Delete game
// prompt leaves with its confirmation and never stays over the games screen's title; the Owned
// badge and the favourite's mark leave the system's name room of its own on a card, and the
// badge's word stays in its pill; the note column begins below the position counter; a missing
// core's line stays in its home card; the grid's selected row shows whole above the hint row;
// the big title keeps a long name's end in sight, and a toast lies below it; a toast on home
// leaves the info line whole; the Vexa view's side cards stand apart; the Store's selected row
// holds its systems' line.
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

// The screen once it stands still: a screenshot the same as the one before it.
Screenshot still(UiDriver& driver, const std::string& name) {
    Screenshot previous;
    return screenShowing(driver, name, [&](const Screenshot& s) {
        const bool same = previous.ok() && !qxtest::changedIn(s, previous, 0, 0, 1280, 720);
        previous = s;
        return same;
    });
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

// The home carousel's cards, the second one selected (its body, inside the ring): the box of
// each card's text, 15 px inside its sides.
struct Span {
    int left, right;
};
constexpr Span kHomeCardTexts[] = {
    {176 + 15, 437 - 15}, {481 + 15, 799 - 15}, {844 + 15, 1105 - 15}};

// A pixel of the line "Core missing: ..." (or "Emulator not installed"), drawn in a light
// salmon over the veiled cards.
bool missingLinePixel(qxtest::Rgb c) {
    return c.r > 200 && c.g > 130 && c.g < 210 && c.b > 110 && c.b < 200;
}

TEST(TextsApartEndToEnd, AMissingCoreStaysInsideItsOwnCard) {
    UiDriver driver(qxtest::testBuild());
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    struct Entry {
        const char *name, *folder, *colour, *core;
    };
    std::string systems;
    for (const Entry e : {Entry{"NES", "nes", "#C82828", "nestopia"},
                          Entry{"SNES", "snes", "#2828C8", "bsnes_mercury_performance"},
                          Entry{"Game Boy", "gb", "#28C828", "gambatte"}}) {
        const std::string folder = e.folder;
        systems += std::string(e.name) + " | sdmc:/roms/" + folder + " | sdmc:/emus/default.sh | " +
                   folder + " | rom | " + e.colour + " | core=" + e.core + "\n";
        driver.writeAppFile("roms/" + folder + "/game." + folder, "rom");
    }
    driver.writeSystems(systems);
    driver.writeSettings();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    driver.pressKey("Right");
    ASSERT_TRUE(driver.waitForFrame());
    const Screenshot home = driver.screenshot("1-home");
    ASSERT_TRUE(home.ok());
    int shown = 0, outside = 0, firstX = -1, firstY = -1;
    for (int y = 440; y < 560; ++y) {
        for (int x = 100; x < 1180; ++x) {
            if (!missingLinePixel(home.at(x, y))) continue;
            ++shown;
            bool inside = false;
            for (const Span& card : kHomeCardTexts) {
                inside = inside || (x >= card.left && x <= card.right);
            }
            if (!inside && outside++ == 0) firstX = x, firstY = y;
        }
    }
    EXPECT_GT(shown, 0) << home.path;
    EXPECT_EQ(outside, 0) << home.path << ": first at (" << firstX << ", " << firstY << ")";
    EXPECT_EQ(driver.stop(), 0);
}

// Whether every pixel of the Owned badge's dark word on the rows from y to y + 28, between x
// and x + w, has the pill's accent on both its sides: the word lies inside the pill.
bool wordInsidePill(const Screenshot& shot, int x, int y, int w) {
    int wordPixels = 0;
    for (int yy = y; yy < y + 28; ++yy) {
        int left = -1, right = -1;
        for (int xx = x; xx < x + w; ++xx) {
            if (!qxtest::showsColour(shot, xx, yy, qxtest::kBuiltInAccent, 30)) continue;
            if (left < 0) left = xx;
            right = xx;
        }
        for (int xx = x; xx < x + w; ++xx) {
            const qxtest::Rgb c = shot.at(xx, yy);
            if (c.r >= 50 || c.g >= 30 || c.b >= 60) continue;
            ++wordPixels;
            if (xx <= left || xx >= right) return false;
        }
    }
    return wordPixels > 0;
}

TEST(TextsApartEndToEnd, TheGridShowsTheSelectedRowWholeAndTheOwnedWordInsideItsPill) {
    UiDriver driver(qxtest::testBuild());
    prepare(driver, "view=1\n");
    // Two rows of four and more: the second row reaches past the hint row's edge at no scroll.
    std::string records = qxtest::readFile(driver.app() + "/config/quorvex/library.tsv");
    for (int i = 0; i < 7; ++i) {
        const std::string game = "Game " + std::to_string(i) + ".nes";
        driver.writeAppFile("roms/nes/" + game, "rom");
        records += "sdmc:/roms/nes/" + game + "\t1\t\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t\t0\t0\n";
    }
    driver.writeAppFile("config/quorvex/library.tsv", records);
    ASSERT_TRUE(driver.start());
    const Screenshot games = openGames(driver);
    // The second card of the first row, 204 px wide at (406, 112): its badge from (414, 120).
    EXPECT_TRUE(wordInsidePill(games, 406, 120, 120)) << games.path;

    // Down to the second row's first card, 228 px wide at x 130 once selected: the bottom edge
    // of its ring shows below the card's body, above the hint row.
    driver.pressKey("Down");
    ASSERT_TRUE(driver.waitForFrame());
    Screenshot previous;
    const Screenshot second = screenShowing(driver, "2-second-row", [&](const Screenshot& s) {
        const bool still = previous.ok() && !qxtest::changedIn(s, previous, 0, 0, 1280, 720);
        previous = s;
        return still;
    });
    int ringBottom = -1;
    for (int y = 400; y < 720; ++y) {
        if (qxtest::showsColour(second, 244, y, qxtest::kBuiltInAccent, 30)) ringBottom = y;
    }
    // The card is 280 px high: the accent found lowest is the ring's bottom edge, not its top.
    EXPECT_GT(ringBottom, 600) << second.path;
    EXPECT_LT(ringBottom, 662) << second.path;
    EXPECT_EQ(driver.stop(), 0);
}

// The Vexa view's big title and its details line below the cards.
constexpr int kTitleTop = 580, kTitleHeight = 80;

TEST(TextsApartEndToEnd, TheBigTitleKeepsItsEndInSightAndAToastLiesBelowIt) {
    UiDriver driver(qxtest::testBuild());
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    driver.writeSystems("Game Boy | sdmc:/roms/gb | sdmc:/emus/default.sh | gb | rom | #2828C8\n");
    driver.writeSettings();
    // Two names alike up to their tags: told apart only when the title keeps its end.
    const std::string name =
        "Pocket Monsters Kin - Gold Version Special Edition of Generation 2 - Extra Long";
    driver.writeAppFile("roms/gb/" + name + " (Japan) (Rev 1).gb", "rom");
    driver.writeAppFile("roms/gb/" + name + " (Japan) (Rev 2).gb", "rom");
    ASSERT_TRUE(driver.start());
    const Screenshot first = openGames(driver);
    driver.pressKey("Right");
    ASSERT_TRUE(driver.waitForFrame());
    const Screenshot second = screenShowing(driver, "2-second", [&](const Screenshot& s) {
        return qxtest::changedIn(s, first, 0, kTitleTop, 1280, kTitleHeight);
    });
    EXPECT_TRUE(qxtest::changedIn(second, first, 0, kTitleTop, 1280, kTitleHeight))
        << second.path << " against " << first.path;

    // "Nothing to undo": the toast shows, and the title and its details stay as they were.
    driver.pressKey("F6");
    const Screenshot told = screenShowing(driver, "3-toast", toastShown);
    ASSERT_TRUE(toastShown(told)) << told.path;
    EXPECT_FALSE(qxtest::changedIn(told, second, 0, kTitleTop, 1280, kTitleHeight))
        << told.path << " against " << second.path;
    EXPECT_EQ(driver.stop(), 0);
}

TEST(TextsApartEndToEnd, AToastOnHomeLeavesTheInfoLineWhole) {
    // A system whose emulator is missing: its info line says so, across much of the screen.
    for (const char* layout : {"home_layout=0\n", "home_layout=1\n"}) {
        SCOPED_TRACE(layout);
        UiDriver driver(qxtest::testBuild());
        driver.writeSystems(
            "Game Boy Advance | sdmc:/roms/gba | sdmc:/emus/missing.sh | gba | rom | #6A5ACD\n");
        driver.writeAppFile("roms/gba/Alpha.gba", "rom");
        driver.writeSettings(std::string(qxtest::kQuietSettings) + layout);
        ASSERT_TRUE(driver.start());
        ASSERT_TRUE(driver.waitForLog("first frame shown"));
        // The clock stands still, and with it the logo, which turns with it.
        ASSERT_TRUE(driver.holdClock(true));
        const Screenshot home = still(driver, "1-home");
        // "Nothing to undo": the toast shows, and the band of both layouts' info lines, between
        // the cards and the hint row, stays as it was.
        driver.pressKey("F6");
        const Screenshot told = screenShowing(driver, "2-toast", toastShown);
        ASSERT_TRUE(toastShown(told)) << told.path;
        EXPECT_FALSE(qxtest::changedIn(told, home, 0, 592, 1280, 662 - 592))
            << told.path << " against " << home.path;
        EXPECT_EQ(driver.stop(), 0);
    }
}

TEST(TextsApartEndToEnd, TheVexaViewsSideCardsStandApart) {
    UiDriver driver(qxtest::testBuild());
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    driver.writeSystems("Game Boy | sdmc:/roms/gb | sdmc:/emus/default.sh | gb | rom | #2828C8\n");
    for (int i = 1; i <= 9; ++i) driver.writeAppFile("roms/gb/Game " + std::to_string(i) + ".gb");
    driver.writeSettings();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    driver.pressKey("Return");
    // The fifth game: side cards on both sides, to the screen's edges.
    for (int i = 0; i < 4; ++i) driver.pressKey("Right");
    ASSERT_TRUE(driver.waitForFrame());
    const Screenshot games = still(driver, "1-games");
    // Along a line through the side cards' bodies, between their sparkles and their titles: the
    // runs of card colour (blue, over the dark background), each card's own.
    constexpr int kY = 370;
    std::vector<std::pair<int, int>> cards;
    for (int x = 0; x < 1280; ++x) {
        if (games.at(x, kY).b <= 45) continue;
        if (cards.empty() || cards.back().second < x - 1) cards.push_back({x, x});
        cards.back().second = x;
    }
    // The selected card and at least two side cards on each side, every two a gap apart.
    EXPECT_GE(cards.size(), 5u) << games.path;
    for (size_t i = 1; i < cards.size(); ++i) {
        EXPECT_GE(cards[i].first - cards[i - 1].second, 12)
            << games.path << ": the cards ending at " << cards[i - 1].second << " and beginning at "
            << cards[i].first;
    }
    EXPECT_EQ(driver.stop(), 0);
}

TEST(TextsApartEndToEnd, TheStoresSelectedRowHoldsItsSystemsLine) {
    UiDriver driver(qxtest::testBuild());
    qxtest::writeThreeSystems(driver);
    driver.writeSettings();
    std::string catalog;
    for (const char* id : {"gambatte", "mgba"}) {
        catalog += std::string("[") + id + "]\nname=" + id + "\nkind=libretro\nsource=" + id +
                   "\nsystems=Game Boy, Game Boy Color, Game Boy Advance\nlicense=GPLv2\n";
    }
    driver.writeAppFile("config/quorvex/store-pc.ini", catalog);
    // The catalog's refresh is refused at once, and the saved catalog stays.
    ASSERT_TRUE(driver.start({{"QUORVEX_SITE", "https://127.0.0.1:9"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    driver.pressKey("x");
    ASSERT_TRUE(driver.waitForFrame());
    const Screenshot store = still(driver, "1-store");
    // The first row's box, in the accent at alpha 50, from y 104; left of the row's texts.
    const qxtest::Rgb box = store.at(40, 130);
    int boxBottom = 130;
    while (boxBottom < 200 && qxtest::near(store.at(40, boxBottom + 1), box, 4)) ++boxBottom;
    // The lowest light pixel of its systems' line, descenders and all, above the next row's name.
    int lowest = -1;
    for (int y = 140; y < 178; ++y) {
        for (int x = 52; x < 600; ++x) {
            const qxtest::Rgb c = store.at(x, y);
            if (c.r + c.g + c.b > 300) lowest = y;
        }
    }
    EXPECT_GT(lowest, 150) << store.path;
    EXPECT_LT(lowest, boxBottom) << store.path;
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
