// End to end: the game options overlay and the search of the real program on a private X
// display, driven by key presses, with what they store checked in the files afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/fnv1a.h"
#include "platform/trash.h"
#include "tests/support/library_records.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

using qxtest::changedIn;
using qxtest::libraryRecord;
using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::screenShowing;
using qxtest::showsColour;
using qxtest::toastShown;
using qxtest::typeText;
using qxtest::UiDriver;

// The handheld layout's games grid: five cards of 190 x 260, 226 px apart, the first row at
// y 112; the selected card is drawn 8 px larger on every side.
constexpr int kGridLeft = 93, kGridTop = 112, kGridPitch = 226, kCardWidth = 190;
// Inside a card's body, clear of its texts.
int cardX(int index) {
    return kGridLeft + kGridPitch * index + 20;
}
constexpr int kCardBodyY = kGridTop + 200;

const Rgb kRed{200, 40, 40};
const Rgb kBlue{40, 80, 200};
const Rgb kAccent = qxtest::kBuiltInAccent;
const Rgb kPanel = qxtest::kBuiltInPanel;

Rgb scaled(Rgb c, float f) {
    return {static_cast<uint8_t>(c.r * f), static_cast<uint8_t>(c.g * f),
            static_cast<uint8_t>(c.b * f)};
}
// A game card of a system of that colour, selected or not.
Rgb card(Rgb system, bool selected) {
    return scaled(system, selected ? 0.9f : 0.55f);
}

// Quiet, the handheld layout and the games grid, so that the cards sit where the test looks.
std::string settings() {
    return std::string(qxtest::kQuietSettings) + "layout=1\nview=1\n";
}

// The games grid with the given card colours in order, and nothing where the next card would be.
bool gridShows(const Screenshot& shot, const std::vector<Rgb>& cards) {
    for (size_t i = 0; i < cards.size(); ++i) {
        if (!showsColour(shot, cardX(static_cast<int>(i)), kCardBodyY, cards[i])) return false;
    }
    const int after = cardX(static_cast<int>(cards.size()));
    for (const Rgb& colour : cards) {
        if (showsColour(shot, after, kCardBodyY, colour) ||
            showsColour(shot, after, kCardBodyY, scaled(colour, 0.9f / 0.55f)))
            return false;
    }
    return true;
}

// The overlay's panel over the middle of the screen, with its sparkle left of the title.
bool overlayShown(const Screenshot& shot) {
    return showsColour(shot, 314, 81, kAccent, 30) && showsColour(shot, 640, 40, kPanel);
}

// The in-window text dialog: its frame in the middle of the screen, its dark edit line.
bool textDialogShown(const Screenshot& shot) {
    return showsColour(shot, 390, 300, {36, 28, 66}) && showsColour(shot, 410, 347, {14, 10, 30});
}

// One system "Test" with three games and a default and an alternative emulator.
void prepareOneSystem(UiDriver& driver, const std::string& extensions = "bin") {
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    driver.writeAppFile("emus/alt-runner.sh", "#!/bin/sh\nexit 0\n");
    driver.writeSystems("Test | sdmc:/roms/test | sdmc:/emus/default.sh | " + extensions +
                        " | rom | #C82828 | alt=sdmc:/emus/alt-runner.sh\n");
    driver.writeSettings(settings());
}

// From home into the first shelf entry's games grid, which must show these cards.
Screenshot openFirstEntry(UiDriver& driver, const std::vector<Rgb>& cards) {
    EXPECT_TRUE(driver.waitForLog("first frame shown"));
    driver.screenshot("0-home");
    driver.pressKey("Return");
    Screenshot shot =
        screenShowing(driver, "1-games", [&](const Screenshot& s) { return gridShows(s, cards); });
    EXPECT_TRUE(gridShows(shot, cards)) << shot.path;
    return shot;
}

Screenshot openOverlay(UiDriver& driver, const std::string& name) {
    driver.pressKey("y");
    Screenshot shot = screenShowing(driver, name, overlayShown);
    EXPECT_TRUE(overlayShown(shot)) << shot.path;
    return shot;
}

// The overlay's rows are 70 px apart from y 149; the selected one is highlighted from x 280.
constexpr int kRowX = 290;
int rowY(int row) {
    return 25 + 124 + 70 * row + 10;
}
bool rowSelected(const Screenshot& shot, int row) {
    return !showsColour(shot, kRowX, rowY(row), kPanel, 4);
}
// The value drawn right of a row's label changed.
bool valueChanged(const Screenshot& a, const Screenshot& b, int row) {
    return changedIn(a, b, 700, rowY(row) - 10, 290, 40);
}

TEST(GameOptionsEndToEnd, FavouriteEmulatorAndNoteAreStoredAndFavouritesListsTheGame) {
    UiDriver driver(qxtest::testBuild());
    prepareOneSystem(driver);
    for (const char* game : {"Alpha.bin", "Beta.bin", "Gamma.bin"}) {
        driver.writeAppFile(std::string("roms/test/") + game, "rom");
    }
    const std::string key = "sdmc:/roms/test/Alpha.bin";
    ASSERT_TRUE(driver.start());
    openFirstEntry(driver, {card(kRed, true), card(kRed, false), card(kRed, false)});
    const Screenshot opened = openOverlay(driver, "2-overlay");
    EXPECT_TRUE(rowSelected(opened, 0));
    EXPECT_FALSE(rowSelected(opened, 1));

    const long before = std::time(nullptr);
    driver.pressKey("Return");  // A on Favourite toggles it
    const Screenshot toggled = screenShowing(
        driver, "3-favourite", [&](const Screenshot& s) { return valueChanged(s, opened, 0); });
    EXPECT_TRUE(valueChanged(toggled, opened, 0)) << toggled.path;
    const long after = std::time(nullptr);

    // Down three times to Emulator, each step seen before the next, and one step right to the
    // alternative.
    Screenshot onEmulator;
    for (int row = 1; row <= 3; ++row) {
        driver.pressKey("Down");
        onEmulator = screenShowing(driver, "4-row-" + std::to_string(row),
                                   [&](const Screenshot& s) { return rowSelected(s, row); });
        ASSERT_TRUE(rowSelected(onEmulator, row)) << onEmulator.path;
    }
    driver.pressKey("Right");
    const Screenshot alternative = screenShowing(driver, "5-alternative", [&](const Screenshot& s) {
        return valueChanged(s, onEmulator, 3);
    });
    EXPECT_TRUE(valueChanged(alternative, onEmulator, 3)) << alternative.path;

    // The note through the in-window text dialog.
    driver.pressKey("Down");
    const Screenshot onNote =
        screenShowing(driver, "6-note-row", [](const Screenshot& s) { return rowSelected(s, 4); });
    ASSERT_TRUE(rowSelected(onNote, 4)) << onNote.path;
    driver.pressKey("Return");
    const Screenshot dialog = screenShowing(driver, "7-note-dialog", textDialogShown);
    ASSERT_TRUE(textDialogShown(dialog)) << dialog.path;
    typeText(driver, "Level 3 door");
    driver.pressKey("Return");
    // Back in the overlay, the note shows in its box right of the panel.
    const Screenshot noted = screenShowing(driver, "8-noted", [](const Screenshot& s) {
        return overlayShown(s) && showsColour(s, 1032, 186, kPanel, 6);
    });
    EXPECT_TRUE(showsColour(noted, 1032, 186, kPanel, 6)) << noted.path;
    EXPECT_TRUE(toastShown(noted)) << noted.path;

    // B closes the overlay; the game's card carries the favourite's sparkle.
    driver.pressKey("Escape");
    const int sparkleX = kGridLeft - 8 + kCardWidth + 16 - 24, sparkleY = kGridTop - 8 + 24;
    const Screenshot closed = screenShowing(driver, "9-closed", [&](const Screenshot& s) {
        return !overlayShown(s) && showsColour(s, sparkleX, sparkleY, kAccent, 30);
    });
    EXPECT_TRUE(showsColour(closed, sparkleX, sparkleY, kAccent, 30)) << closed.path;
    EXPECT_EQ(driver.stop(), 0);

    const std::vector<std::string> record = libraryRecord(driver.configFolder(), key);
    ASSERT_GE(record.size(), 16u) << qxtest::readFile(driver.configFolder() + "/library.tsv");
    EXPECT_EQ(record[qxtest::kFavColumn], "1");
    const long favChanged = std::atol(record[qxtest::kFavChangedColumn].c_str());
    EXPECT_GE(favChanged, before);
    EXPECT_LE(favChanged, after + 5);
    EXPECT_EQ(record[qxtest::kEmulatorColumn], "1");
    EXPECT_EQ(record[qxtest::kEmulatorNameColumn], "alt-runner");
    EXPECT_GE(std::atol(record[qxtest::kEmulatorChangedColumn].c_str()), before);
    EXPECT_EQ(
        qxtest::readFile(driver.configFolder() + "/journal/" + library::fnv1aText(key) + "/note"),
        "Level 3 door");

    // The next session puts Favourites first on the shelf, holding only that game.
    ASSERT_TRUE(driver.start());
    const Screenshot favourites = openFirstEntry(driver, {card(kRed, true)});
    EXPECT_TRUE(showsColour(favourites, sparkleX, sparkleY, kAccent, 30)) << favourites.path;
    EXPECT_EQ(driver.stop(), 0);
}

TEST(GameOptionsEndToEnd, DeleteWarnsFirstAndASecondPressInTimeMovesTheFilesToTheTrash) {
    UiDriver driver(qxtest::testBuild());
    prepareOneSystem(driver, "bin,cue");
    driver.writeAppFile("roms/test/Alpha.bin", "rom");
    driver.writeAppFile("roms/test/Beta.cue",
                        "FILE \"Beta (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                        "    INDEX 01 00:00:00\n");
    driver.writeAppFile("roms/test/Beta (Track 1).bin", "track");
    driver.writeAppFile("roms/test/Gamma.bin", "rom");
    // On the app folder's file system, so that the home trash is the one used.
    const std::string dataHome = fs::path(driver.app()).parent_path().string() + "/xdg-data";
    fs::create_directories(dataHome);
    ASSERT_TRUE(driver.start({{"XDG_DATA_HOME", dataHome}}));

    openFirstEntry(driver, {card(kRed, true), card(kRed, false), card(kRed, false)});
    driver.pressKey("Right");
    screenShowing(driver, "2-beta", [](const Screenshot& s) {
        return gridShows(s, {card(kRed, false), card(kRed, true), card(kRed, false)});
    });
    openOverlay(driver, "3-overlay");
    // Up wraps from Favourite to Close; once more is Delete game.
    driver.pressKey("Up");
    const Screenshot onClose =
        screenShowing(driver, "4-close-row", [](const Screenshot& s) { return rowSelected(s, 6); });
    EXPECT_TRUE(rowSelected(onClose, 6)) << onClose.path;
    driver.pressKey("Up");
    const Screenshot onDelete = screenShowing(
        driver, "5-delete-row", [](const Screenshot& s) { return rowSelected(s, 5); });
    ASSERT_TRUE(rowSelected(onDelete, 5)) << onDelete.path;

    const std::string cue = driver.app() + "/roms/test/Beta.cue";
    const std::string track = driver.app() + "/roms/test/Beta (Track 1).bin";
    // A first press only warns; a second one after the deadline is a first press again. The
    // clock stands still but where the test moves it: past the four seconds, then within them.
    ASSERT_TRUE(driver.holdClock(true));
    driver.pressKey("Return");
    const Screenshot warned = screenShowing(driver, "6-warned", toastShown);
    EXPECT_TRUE(toastShown(warned)) << warned.path;
    EXPECT_TRUE(overlayShown(warned));
    ASSERT_TRUE(driver.moveClock(4001));
    EXPECT_TRUE(fs::exists(cue));
    // The row no longer offers the second press.
    const Screenshot expired = screenShowing(
        driver, "7-expired", [&](const Screenshot& s) { return valueChanged(s, warned, 5); });
    EXPECT_TRUE(valueChanged(expired, warned, 5)) << expired.path;
    driver.pressKey("Return");
    const Screenshot again = screenShowing(
        driver, "8-warned-again", [&](const Screenshot& s) { return valueChanged(s, expired, 5); });
    EXPECT_TRUE(valueChanged(again, expired, 5)) << again.path;
    EXPECT_TRUE(fs::exists(cue));
    EXPECT_TRUE(overlayShown(again));
    ASSERT_TRUE(driver.moveClock(3999));

    driver.pressKey("Return");
    const Screenshot deleted = screenShowing(driver, "9-deleted", [](const Screenshot& s) {
        return !overlayShown(s) && gridShows(s, {card(kRed, false), card(kRed, true)});
    });
    EXPECT_TRUE(gridShows(deleted, {card(kRed, false), card(kRed, true)})) << deleted.path;
    EXPECT_FALSE(overlayShown(deleted)) << deleted.path;
    EXPECT_TRUE(toastShown(deleted)) << deleted.path;
    EXPECT_EQ(driver.stop(), 0);

    EXPECT_FALSE(fs::exists(cue));
    EXPECT_FALSE(fs::exists(track));
    EXPECT_TRUE(fs::exists(driver.app() + "/roms/test/Alpha.bin"));
    EXPECT_TRUE(fs::exists(driver.app() + "/roms/test/Gamma.bin"));
    const std::string trash = dataHome + "/Trash";
    for (const std::string& path : {cue, track}) {
        const std::string name = fs::path(path).filename().string();
        EXPECT_TRUE(fs::exists(trash + "/files/" + name)) << name;
        const std::string info = qxtest::readFile(trash + "/info/" + name + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
        EXPECT_NE(info.find("\nPath=" + platform::percentEncodePath(path) + "\n"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    }
    EXPECT_EQ(qxtest::readFile(trash + "/files/Beta.cue").find("FILE"), 0u);
}

TEST(GameOptionsEndToEnd, AGameDeletedHereIsNotReportedMissingAtTheNextStart) {
    UiDriver driver(qxtest::testBuild());
    prepareOneSystem(driver);
    for (const char* game : {"Wait... What.bin", "Xeno.bin", "Yonder.bin"}) {
        driver.writeAppFile(std::string("roms/test/") + game, game);
    }
    const std::string dataHome = fs::path(driver.app()).parent_path().string() + "/xdg-data";
    fs::create_directories(dataHome);
    const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", dataHome}};
    ASSERT_TRUE(driver.start(environment));
    // The start's library check learns the three files.
    ASSERT_TRUE(
        qxtest::waitUntil([&] { return qxtest::snapshotPaths(driver.configFolder()).size() == 3; },
                          qxtest::kWaitLimit, std::chrono::milliseconds(100)));

    openFirstEntry(driver, {card(kRed, true), card(kRed, false), card(kRed, false)});
    openOverlay(driver, "2-overlay");
    driver.pressKey("Up");
    ASSERT_TRUE(rowSelected(
        screenShowing(driver, "3-close-row", [](const Screenshot& s) { return rowSelected(s, 6); }),
        6));
    driver.pressKey("Up");
    ASSERT_TRUE(rowSelected(screenShowing(driver, "4-delete-row",
                                          [](const Screenshot& s) { return rowSelected(s, 5); }),
                            5));
    // Both presses within the four seconds: the clock stands still.
    ASSERT_TRUE(driver.holdClock(true));
    driver.pressKey("Return");
    ASSERT_TRUE(toastShown(screenShowing(driver, "5-warned", toastShown)));
    driver.pressKey("Return");
    const Screenshot deleted = screenShowing(driver, "6-deleted", [](const Screenshot& s) {
        return !overlayShown(s) && gridShows(s, {card(kRed, true), card(kRed, false)});
    });
    EXPECT_TRUE(gridShows(deleted, {card(kRed, true), card(kRed, false)})) << deleted.path;
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_FALSE(fs::exists(driver.app() + "/roms/test/Wait... What.bin"));
    const std::vector<std::string> kept = {"sdmc:/roms/test/Xeno.bin",
                                           "sdmc:/roms/test/Yonder.bin"};
    EXPECT_EQ(qxtest::snapshotPaths(driver.configFolder()), kept);
    const std::string afterDelete =
        qxtest::readFile(driver.configFolder() + "/library-snapshot.tsv");

    // The next start's check has nothing to report, and the panel lists nothing.
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    ASSERT_TRUE(qxtest::waitUntil(
        [&] {
            return qxtest::readFile(driver.configFolder() + "/library-snapshot.tsv.prev") ==
                   afterDelete;
        },
        qxtest::kWaitLimit, std::chrono::milliseconds(100)));
    driver.pressKey("F7");
    const Screenshot panel = screenShowing(driver, "7-library-check", qxtest::libraryPanelShown);
    ASSERT_TRUE(qxtest::libraryPanelShown(panel)) << panel.path;
    EXPECT_TRUE(showsColour(panel, 190, 240, kPanel)) << "nothing listed: " << panel.path;
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(qxtest::snapshotPaths(driver.configFolder()), kept);
}

TEST(GameOptionsEndToEnd, SearchFindsGamesAcrossSystemsAndANoMatchSearchSaysSo) {
    UiDriver driver(qxtest::testBuild());
    driver.writeAppFile("emus/default.sh", "#!/bin/sh\nexit 0\n");
    driver.writeSystems(
        "Red | sdmc:/roms/red | sdmc:/emus/default.sh | bin | rom | #C82828\n"
        "Blue | sdmc:/roms/blue | sdmc:/emus/default.sh | bin | rom | #2850C8\n");
    for (const char* game :
         {"red/Zelda.bin", "red/Mario Kart.bin", "blue/Tetris.bin", "blue/Super Mario.bin"}) {
        driver.writeAppFile(std::string("roms/") + game, "rom");
    }
    driver.writeSettings(settings());
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    const Screenshot home = driver.screenshot("0-home");

    // ZR is F on the keyboard; the search ignores letter case.
    driver.pressKey("f");
    const Screenshot dialog = screenShowing(driver, "1-search-dialog", textDialogShown);
    ASSERT_TRUE(textDialogShown(dialog)) << dialog.path;
    typeText(driver, "MARIO");
    driver.pressKey("Return");
    // Mario Kart of Red, then Super Mario of Blue, and nothing else.
    const std::vector<Rgb> found = {card(kRed, true), card(kBlue, false)};
    const Screenshot results = screenShowing(
        driver, "2-results", [&](const Screenshot& s) { return gridShows(s, found); });
    EXPECT_TRUE(gridShows(results, found)) << results.path;

    // Back home, an empty search changes nothing and says nothing.
    driver.pressKey("Escape");
    screenShowing(driver, "3-home-again",
                  [&](const Screenshot& s) { return s.at(600, 460) == home.at(600, 460); });
    driver.pressKey("f");
    ASSERT_TRUE(textDialogShown(screenShowing(driver, "4-empty-search", textDialogShown)));
    driver.pressKey("Return");
    const Screenshot empty = screenShowing(driver, "5-empty-searched",
                                           [](const Screenshot& s) { return !textDialogShown(s); });
    EXPECT_FALSE(toastShown(empty)) << empty.path;
    EXPECT_EQ(empty.at(600, 460), home.at(600, 460)) << empty.path;

    // A search that matches nothing leaves the screen as it was, with a toast.
    driver.pressKey("f");
    ASSERT_TRUE(textDialogShown(screenShowing(driver, "6-search-dialog", textDialogShown)));
    typeText(driver, "zzz");
    driver.pressKey("Return");
    const Screenshot none = screenShowing(driver, "7-no-match", [](const Screenshot& s) {
        return !textDialogShown(s) && toastShown(s);
    });
    EXPECT_TRUE(toastShown(none)) << none.path;
    EXPECT_EQ(none.at(600, 460), home.at(600, 460)) << none.path;
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
