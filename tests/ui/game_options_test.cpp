/*
 * Drives the game options overlay through its input handler on a small library with two systems,
 * then checks row texts, records in memory, the saved library file and the files on disk. A test
 * calls openOn first, sends one frame of input per press or move, and reads the outcome through
 * value, saved or the app's fields. Changes to a record show in memory at once, while the
 * collections and the library file follow when the overlay closes. Deleting takes two presses
 * within a time limit, and a successful delete closes the overlay too.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/collections.h"
#include "library/journal.h"
#include "platform/buttons.h"
#include "platform/text_utils.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/frame_input.h"
#include "ui/screens/game_options.h"

namespace {

using platform::kButtonA;
using platform::kButtonB;

class GameOptionsTest : public qxtest::GameLibraryTest {
protected:
    // The GBA system (two alternatives) with Alpha and Beta, NES (none) with Gamma; the
    // overlay open on the game of the entry.
    void openOn(int id, const std::string& title) {
        rom("gba", "Alpha.gba");
        rom("gba", "Beta.gba");
        rom("nes", "Gamma.gba");
        start({gbaSystem("GBA", "gba"), gbaSystem("NES", "nes", false)});
        select(id, title);
        app.screen = 1;
        app.gameOptionsOpen = true;
        app.gameOptionsRow = kOptionsFavourite;
    }
    void press(uint64_t buttons) { app.gameOptionsInput(FrameInput{buttons, {}}); }
    void move(bool up, bool down, bool left, bool right) {
        app.gameOptionsInput(FrameInput{0, Directions{up, down, left, right}});
    }
    // Looks the game up anew on every call, so the text reflects the record as the last input left
    // it. The current ticks matter to the delete row, whose text changes while a confirmation is
    // pending.
    std::string value(int row) {
        library::Game game;
        EXPECT_TRUE(gameOptionsGame(app, game));
        return gameOptionsValue(app, game, row, SDL_GetTicks());
    }
    library::Library saved() const {
        library::Library records;
        EXPECT_TRUE(records.load());
        return records;
    }
};

TEST_F(GameOptionsTest, RowsWrapBothWays) {
    openOn(0, "Alpha");
    move(true, false, false, false);
    EXPECT_EQ(app.gameOptionsRow, kOptionsClose);
    move(false, true, false, false);
    EXPECT_EQ(app.gameOptionsRow, kOptionsFavourite);
}

TEST_F(GameOptionsTest, MarksChangeWithTheirTimesAndReachTheCollectionsWhenClosed) {
    openOn(0, "Alpha");
    press(kButtonA);
    EXPECT_EQ(value(kOptionsFavourite), "On");
    app.gameOptionsRow = kOptionsOwned;
    // The clock moves on five seconds between the two marks, so each must carry its own time,
    // 1700000000 and 1700000005; one stamp shared by both would show.
    unixTime += 5;
    move(false, false, false, true);
    EXPECT_TRUE(app.gameOptionsOpen);
    EXPECT_TRUE(app.collections[library::kFavouritesCollection].games.empty());

    press(kButtonB);
    EXPECT_FALSE(app.gameOptionsOpen);
    // The entry is copied because saved returns a temporary: a reference into its map would dangle
    // after this statement. A key missing from the map would yield a default entry and fail the
    // checks on the marks below.
    const library::LibraryEntry entry = saved().entries["sdmc:/roms/gba/Alpha.gba"];
    EXPECT_TRUE(entry.fav);
    EXPECT_EQ(entry.fav_changed, 1700000000);
    EXPECT_TRUE(entry.owned);
    EXPECT_EQ(entry.owned_changed, 1700000005);
    EXPECT_EQ(titles(app.collections[library::kFavouritesCollection]),
              std::vector<std::string>{"Alpha"});
    EXPECT_EQ(titles(app.collections[library::kMyCollection]), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(app.screen, 1);
}

TEST_F(GameOptionsTest, EmulatorCyclesThroughItsAlternativesByIdentity) {
    openOn(0, "Alpha");
    app.gameOptionsRow = kOptionsEmulator;
    EXPECT_EQ(value(kOptionsEmulator), "eng");
    struct Step {
        bool left;
        int index;
        const char* identity;
        const char* shown;
    };
    // Index 0 is the engine the game starts on, 1 and 2 are the alternatives. Right goes 0, 1, 2
    // and wraps to 0; left from 0 wraps back to 2. The stored identity can differ from the shown
    // text, as in engine:eng and eng.
    const Step steps[] = {{false, 1, "one", "one.sh"},
                          {false, 2, "two", "two.sh"},
                          {false, 0, "engine:eng", "eng"},
                          {true, 2, "two", "two.sh"}};
    for (const Step& step : steps) {
        // A count left by the previous emulator must be cleared by the change, and the clock
        // advances so that each step's time differs from the one before.
        record(0, "Alpha.gba").quick_exits = 2;
        ++unixTime;
        move(false, false, step.left, !step.left);
        const library::LibraryEntry& entry = record(0, "Alpha.gba");
        EXPECT_EQ(entry.emulator, step.index);
        EXPECT_EQ(entry.emulator_name, step.identity);
        EXPECT_EQ(entry.emulator_changed, unixTime);
        EXPECT_EQ(entry.quick_exits, 0);
        EXPECT_EQ(value(kOptionsEmulator), step.shown);
    }
}

TEST_F(GameOptionsTest, OnlyOneEmulatorAndTheDefaultClockProfile) {
    openOn(1, "Gamma");
    app.gameOptionsRow = kOptionsEmulator;
    press(kButtonA);
    EXPECT_EQ(record(1, "Gamma.gba").emulator_changed, 0);
    EXPECT_EQ(value(kOptionsEmulator), "eng (only one)");

    record(1, "Gamma.gba").clock = "eco";
    EXPECT_EQ(value(kOptionsClockProfile), "Eco");
    app.gameOptionsRow = kOptionsClockProfile;
    move(false, false, true, false);
    EXPECT_EQ(record(1, "Gamma.gba").clock, "");
    EXPECT_EQ(record(1, "Gamma.gba").clock_changed, 1700000000);
    EXPECT_EQ(value(kOptionsClockProfile), "System default (Boost)");
}

TEST_F(GameOptionsTest, Summary) {
    openOn(0, "Alpha");
    library::Game game;
    ASSERT_TRUE(gameOptionsGame(app, game));
    EXPECT_EQ(gameOptionsSummary(app, game), "GBA  \xC2\xB7  not played yet");
    record(0, "Alpha.gba").other_plays = 1;
    // 150 seconds are shown as 2 whole minutes. Later 30 seconds make less than a minute and the
    // time is dropped, while the count adds both fields, 2 plays and 1 other play, to 3.
    record(0, "Alpha.gba").other_seconds = 150;
    EXPECT_EQ(gameOptionsSummary(app, game), "GBA  \xC2\xB7  played 1 time, about 2 min");
    record(0, "Alpha.gba").plays = 2;
    record(0, "Alpha.gba").other_seconds = 30;
    EXPECT_EQ(gameOptionsSummary(app, game), "GBA  \xC2\xB7  played 3 times");
}

TEST_F(GameOptionsTest, DeleteWarnsFirstAndMovesTheGameToTheTrashOnTheSecondPress) {
    openOn(0, "Alpha");
    record(0, "Alpha.gba").fav = true;
    app.gameOptionsRow = kOptionsDelete;
    press(kButtonA);
    EXPECT_EQ(app.toastText, "Press A again to move Alpha to the Trash. Saves are kept");
    EXPECT_EQ(value(kOptionsDelete), "Press A again to delete");
    const uint32_t left = app.deleteGameDeadline - SDL_GetTicks();
    EXPECT_GT(left, 3000u);
    EXPECT_LE(left, kDeleteConfirmMs);

    // Moving away and back cancels it; so does the deadline passing.
    move(false, true, false, false);
    move(true, false, false, false);
    EXPECT_EQ(app.deleteGameDeadline, 0u);
    press(kButtonA);
    // A deadline equal to the current ticks already counts as passed, so the next press only arms
    // the row again. The toast is cleared first so that the same text has to be set anew.
    app.deleteGameDeadline = SDL_GetTicks();
    app.toastText.clear();
    press(kButtonA);
    EXPECT_EQ(app.toastText, "Press A again to move Alpha to the Trash. Saves are kept");
    EXPECT_TRUE(qxtest::pathExists(data() + "/roms/gba/Alpha.gba"));

    press(kButtonA);
    EXPECT_EQ(app.toastText, "Deleted Alpha");
    EXPECT_FALSE(qxtest::pathExists(data() + "/roms/gba/Alpha.gba"));
    EXPECT_EQ(qxtest::readFile(trashFiles() + "/Alpha.gba"), "x");
    EXPECT_NE(qxtest::readFile(xdg() + "/Trash/info/Alpha.gba.trashinfo")
                  .find("Path=" + data() + "/roms/gba/Alpha.gba\n"),
              std::string::npos);
    EXPECT_FALSE(app.gameOptionsOpen);
    EXPECT_EQ(titles(app.systems[0]), std::vector<std::string>{"Beta"});
    EXPECT_EQ(saved().entries.count("sdmc:/roms/gba/Alpha.gba"), 0u);
    EXPECT_EQ(app.screen, 1);
}

TEST_F(GameOptionsTest, DeletingAPlaylistTakesItsDiscsAlong) {
    rom("gba", "Quest.m3u", "Quest (Disc 1).cue\nQuest (Disc 2).cue\n");
    // The names differ in case from those in the playlist and the cue sheet, so discs are matched
    // without regard to case. The delete goes from playlist to cue to bin, and a bin of the same
    // name in another folder, which no cue here refers to, stays.
    rom("gba", "QUEST (DISC 1).CUE", "FILE \"Quest (Disc 1).bin\" BINARY\n");
    rom("gba", "Quest (Disc 2).cue", "FILE \"Quest (Disc 2).bin\" BINARY\n");
    rom("gba", "quest (disc 1).bin");
    rom("gba", "Quest (Disc 2).bin");
    rom("gba", "Other/Quest (Disc 2).bin");
    openOn(0, "Quest");
    app.gameOptionsRow = kOptionsDelete;
    press(kButtonA);
    press(kButtonA);
    EXPECT_EQ(app.toastText, "Deleted Quest");
    for (const char* name : {"Quest.m3u", "QUEST (DISC 1).CUE", "Quest (Disc 2).cue",
                             "quest (disc 1).bin", "Quest (Disc 2).bin"}) {
        EXPECT_TRUE(qxtest::pathExists(trashFiles() + "/" + name)) << name;
    }
    EXPECT_TRUE(qxtest::pathExists(data() + "/roms/gba/Other/Quest (Disc 2).bin"));
}

TEST_F(GameOptionsTest, NothingIsDeletedWhenTheTrashRefusesOrTheGameLiesOutsideTheData) {
    // A plain file stands where a parent folder is needed, so the trash folder can't be created
    // beneath it and the move must fail with the game left in place.
    qxtest::writeFile(root() + "/not-a-folder", "x");
    setenv("XDG_DATA_HOME", (root() + "/not-a-folder/xdg").c_str(), 1);
    openOn(0, "Alpha");
    record(0, "Alpha.gba").fav = true;
    app.gameOptionsRow = kOptionsDelete;
    press(kButtonA);
    press(kButtonA);
    EXPECT_EQ(app.toastText, "Couldn't delete Alpha. Is the file read-only?");
    EXPECT_EQ(qxtest::readFile(data() + "/roms/gba/Alpha.gba"), "x");
    EXPECT_TRUE(app.gameOptionsOpen);
    EXPECT_TRUE(record(0, "Alpha.gba").fav);

    // The trash works again here, so the second refusal can only come from the ROM lying outside
    // the data folder. The overlay is still open on the delete row after the first failure.
    setenv("XDG_DATA_HOME", xdg().c_str(), 1);
    qxtest::writeFile(root() + "/outside/Far.gba", "far");
    app.systems[0].romFolder = root() + "/outside";
    library::scanSystem(app.systems[0], 0);
    select(0, "Far");
    press(kButtonA);
    press(kButtonA);
    EXPECT_EQ(app.toastText, "Couldn't delete Far. Is the file read-only?");
    EXPECT_EQ(qxtest::readFile(root() + "/outside/Far.gba"), "far");
}

TEST_F(GameOptionsTest, DeletingTheLastGameOfACollectionGoesHomeAndLeavesTheSearch) {
    openOn(0, "Alpha");
    record(0, "Beta.gba").fav = true;
    // The mark was set straight on the record, not through the overlay, so the collections and the
    // shelf have to be rebuilt by hand before Beta can be selected among the favourites.
    rebuildCollections(app);
    rebuildShelf(app);
    app.collections[library::kSearchCollection].games = {app.systems[0].games[1]};
    select(library::collectionId(library::kFavouritesCollection), "Beta");
    app.gameOptionsRow = kOptionsDelete;
    press(kButtonA);
    press(kButtonA);
    EXPECT_EQ(app.toastText, "Deleted Beta");
    EXPECT_EQ(app.screen, 0);
    EXPECT_TRUE(app.collections[library::kFavouritesCollection].games.empty());
    EXPECT_TRUE(app.collections[library::kSearchCollection].games.empty());
}

TEST_F(GameOptionsTest, TheClosingSaveKeepsAChangeWhenTheProgramEndsWithTheOverlayOpen) {
    openOn(0, "Beta");
    press(kButtonA);
    // The press alone writes no library file, so the mark would be lost without the closing call.
    EXPECT_FALSE(qxtest::pathExists(libraryFile()));
    // What the frame loop does when the program closes with the overlay open.
    app.closeGameOptions();
    EXPECT_TRUE(saved().entries["sdmc:/roms/gba/Beta.gba"].fav);
    EXPECT_FALSE(app.gameOptionsOpen);
}

}  // namespace
