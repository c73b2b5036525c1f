/*
 * Drives the game options overlay through its input handler, one made-up frame of input at a time,
 * without drawing it. A test writes ROM files, opens the overlay on one game, puts the cursor on a
 * row and sends buttons or directions. It then checks the state in ui, the toast, the files with
 * their Trash, and the library as read back from disk. Changes to a game's record stay in memory
 * until the overlay closes, so what is on disk is checked only after a close or a delete. The note
 * tests add a real window, because that row opens a dialog.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/collections.h"
#include "library/emulator_choice.h"
#include "library/journal.h"
#include "platform/buttons.h"
#include "platform/events.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/renderer.h"
#include "platform/text_input_dialog.h"
#include "platform/text_utils.h"
#include "platform/window.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/overlays/game_options.h"
#include "ui/session/frame_input.h"

namespace {

using namespace ui;

using platform::kButtonA;
using platform::kButtonB;

// Time stamps come from the fixture's unixTime, which stands at 1700000000 until a test moves it,
// so they can be compared exactly. The delete deadline runs on SDL_GetTicks instead.
class GameOptionsTest : public qxtest::GameLibraryTest {
protected:
    // The GBA system (two alternatives) with Alpha and Beta, NES (none) with Gamma; the
    // overlay open on the game of the entry.
    void openOn(int id, const std::string& title) {
        // The ROM files are written before start, so that the systems have games for select to
        // find by title.
        rom("gba", "Alpha.gba");
        rom("gba", "Beta.gba");
        rom("nes", "Gamma.gba");
        start({gbaSystem("GBA", "gba"), gbaSystem("NES", "nes", false)});
        select(id, title);
        ui.screen = Screen::Games;
        ui.gameOptionsOpen = true;
        ui.gameOptionsRow = kOptionsFavourite;
    }
    // Calls the handler once with no direction held, so one call is one press.
    void press(uint64_t buttons) { ui.gameOptionsInput(FrameInput{buttons, {}}); }
    // Delete game, and the second press that confirms it.
    void deleteTheGame() {
        // The row is set directly, not reached by moving, since moving would cancel an armed
        // delete. Where deleting is refused, the second press is simply refused again.
        ui.gameOptionsRow = kOptionsDelete;
        press(kButtonA);
        press(kButtonA);
    }
    void move(bool up, bool down, bool left, bool right) {
        ui.gameOptionsInput(FrameInput{0, Directions{up, down, left, right}});
    }
    // Gives the text the row would show now for the selected game. The time is passed in because
    // the delete row reads differently while its deadline runs. EXPECT is used since ASSERT can't
    // return from a function that has a result.
    std::string value(int row) {
        library::Game game;
        EXPECT_TRUE(gameOptionsGame(ui, game));
        return gameOptionsValue(ui, game, row, SDL_GetTicks());
    }
    // Loads a fresh copy from disk, so it shows what was really written and not what ui.library
    // holds in memory.
    library::Library saved() const {
        library::Library records;
        EXPECT_TRUE(records.load());
        return records;
    }
};

TEST_F(GameOptionsTest, RowsWrapBothWays) {
    openOn(0, "Alpha");
    move(true, false, false, false);
    EXPECT_EQ(ui.gameOptionsRow, kOptionsClose);
    move(false, true, false, false);
    EXPECT_EQ(ui.gameOptionsRow, kOptionsFavourite);
}

TEST_F(GameOptionsTest, MarksChangeWithTheirTimesAndReachTheCollectionsWhenClosed) {
    openOn(0, "Alpha");
    press(kButtonA);
    EXPECT_EQ(value(kOptionsFavourite), "On");
    ui.gameOptionsRow = kOptionsOwned;
    // Five seconds between the two marks give them different stamps, 1700000000 and 1700000005,
    // which shows that each mark keeps its own time.
    unixTime += 5;
    // Right switches the mark just as A does, and leaves the overlay open.
    move(false, false, false, true);
    EXPECT_TRUE(ui.gameOptionsOpen);
    // The collections aren't rebuilt while the overlay is open; closing it with B does that and
    // saves.
    EXPECT_TRUE(ui.collections[library::kFavouritesCollection].games.empty());

    press(kButtonB);
    EXPECT_FALSE(ui.gameOptionsOpen);
    const library::LibraryEntry entry = saved().entries["sdmc:/roms/gba/Alpha.gba"];
    EXPECT_TRUE(entry.fav);
    EXPECT_EQ(entry.fav_changed, 1700000000);
    EXPECT_TRUE(entry.owned);
    EXPECT_EQ(entry.owned_changed, 1700000005);
    EXPECT_EQ(titles(ui.collections[library::kFavouritesCollection]),
              std::vector<std::string>{"Alpha"});
    EXPECT_EQ(titles(ui.collections[library::kMyCollection]), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(ui.screen, Screen::Games);
}

TEST_F(GameOptionsTest, EmulatorCyclesThroughItsAlternativesByIdentity) {
    openOn(0, "Alpha");
    ui.gameOptionsRow = kOptionsEmulator;
    EXPECT_EQ(value(kOptionsEmulator), "eng.nro");
    struct Step {
        bool left;
        int index;
        const char* identity;
        const char* shown;
    };
    // Right goes from 0 to 1 to 2 and wraps to 0, the system's default; Left from there wraps back
    // to 2. The identity is stored next to the index and isn't the file name shown.
    const Step steps[] = {{false, 1, "one", "one.sh"},
                          {false, 2, "two", "two.sh"},
                          {false, 0, "engine:eng", "eng.nro"},
                          {true, 2, "two", "two.sh"}};
    for (const Step& step : steps) {
        // A count is put back before every step, so that each change of emulator has to reset it
        // to 0; the clock moves too, so a stamp left from the step before would fail.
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

// The row shows the stored choice, which the launch falls back from while it isn't installed,
// and says so.
TEST_F(GameOptionsTest, TheEmulatorRowShowsTheStoredChoiceAndWhetherItIsInstalled) {
    // Only the file goes; the alternative stays in the system's list, so two steps to the right
    // still reach it.
    std::filesystem::remove(data() + "/emulators/two.sh");
    openOn(0, "Alpha");
    ui.gameOptionsRow = kOptionsEmulator;
    move(false, false, false, true);
    move(false, false, false, true);
    EXPECT_EQ(value(kOptionsEmulator), "two.sh (not installed)");
    press(kButtonB);
    EXPECT_EQ(saved().entries["sdmc:/roms/gba/Alpha.gba"].emulator_name, "two");
    library::Game game;
    ui.gameOptionsOpen = true;
    ASSERT_TRUE(gameOptionsGame(ui, game));
    // The saved choice is still "two", yet the lookup gives the system's own emulator while that
    // file is absent.
    EXPECT_EQ(library::resolveEmulator(ui.systems, ui.library, game), ui.systems[0].emulator);

    // Installed now, it is the game's emulator.
    qxtest::writeFile(data() + "/emulators/two.sh", "#!/bin/sh\n");
    // The row's text is kept between calls, so it has to be emptied before a change on disk shows.
    ui.optionsEmulatorText.clear();
    EXPECT_EQ(value(kOptionsEmulator), "two.sh");
}

TEST_F(GameOptionsTest, OnlyOneEmulatorAndTheDefaultClockProfile) {
    openOn(1, "Gamma");
    ui.gameOptionsRow = kOptionsEmulator;
    press(kButtonA);
    // With nothing to switch to, A leaves the record alone: a stamp of 0 means that no choice was
    // ever made.
    EXPECT_EQ(record(1, "Gamma.gba").emulator_changed, 0);
    EXPECT_EQ(value(kOptionsEmulator), "eng.nro (only one)");
    std::filesystem::remove(app() + "/cores/eng" + platform::kCoreProgramSuffix);
    ui.optionsEmulatorText.clear();
    EXPECT_EQ(value(kOptionsEmulator), "eng.nro (only one, not installed)");

    // The profile is set in the record directly, so one step to the left from Eco lands on the
    // empty value, which stands for the system's default.
    record(1, "Gamma.gba").clock = "eco";
    EXPECT_EQ(value(kOptionsClockProfile), "Eco");
    ui.gameOptionsRow = kOptionsClockProfile;
    move(false, false, true, false);
    EXPECT_EQ(record(1, "Gamma.gba").clock, "");
    EXPECT_EQ(record(1, "Gamma.gba").clock_changed, 1700000000);
    EXPECT_EQ(value(kOptionsClockProfile), "System default (Boost)");
}

TEST_F(GameOptionsTest, Summary) {
    openOn(0, "Alpha");
    library::Game game;
    ASSERT_TRUE(gameOptionsGame(ui, game));
    EXPECT_EQ(gameOptionsSummary(ui, game), "GBA  \xC2\xB7  not played yet");
    // Plays from elsewhere count as well: 1 play with 150 seconds is shown as 2 whole minutes.
    record(0, "Alpha.gba").other_plays = 1;
    record(0, "Alpha.gba").other_seconds = 150;
    EXPECT_EQ(gameOptionsSummary(ui, game), "GBA  \xC2\xB7  played 1 time, about 2 min");
    // The 2 plays here and the 1 from elsewhere make 3; 30 seconds are less than a minute, so the
    // time is left out.
    record(0, "Alpha.gba").plays = 2;
    record(0, "Alpha.gba").other_seconds = 30;
    EXPECT_EQ(gameOptionsSummary(ui, game), "GBA  \xC2\xB7  played 3 times");
}

TEST_F(GameOptionsTest, DeleteWarnsFirstAndMovesTheGameToTheTrashOnTheSecondPress) {
    openOn(0, "Alpha");
    record(0, "Alpha.gba").fav = true;
    ui.gameOptionsRow = kOptionsDelete;
    press(kButtonA);
    EXPECT_EQ(ui.toastText, "Press A again to move Alpha to the Trash. Saves are kept");
    EXPECT_EQ(value(kOptionsDelete), "Press A again to delete");
    // Both are unsigned, so a deadline already in the past would wrap to a huge number and fail
    // the upper bound.
    const uint32_t left = ui.deleteGameDeadline - SDL_GetTicks();
    EXPECT_GT(left, 3000u);
    EXPECT_LE(left, kDeleteConfirmMs);

    // Moving away and back cancels it; so does the deadline passing.
    move(false, true, false, false);
    move(true, false, false, false);
    EXPECT_EQ(ui.deleteGameDeadline, 0u);
    press(kButtonA);
    // A deadline equal to the present tick already counts as passed, so the next press only asks
    // again. The toast is emptied first to prove that the question is new.
    ui.deleteGameDeadline = SDL_GetTicks();
    ui.toastText.clear();
    press(kButtonA);
    EXPECT_EQ(ui.toastText, "Press A again to move Alpha to the Trash. Saves are kept");
    EXPECT_TRUE(qxtest::pathExists(data() + "/roms/gba/Alpha.gba"));

    // The press before this one armed the delete anew, so this one carries it out.
    press(kButtonA);
    EXPECT_EQ(ui.toastText, "Deleted Alpha");
    EXPECT_FALSE(qxtest::pathExists(data() + "/roms/gba/Alpha.gba"));
    EXPECT_EQ(qxtest::readFile(trashFiles() + "/Alpha.gba"), "x");
    // The Trash keeps a .trashinfo file beside the moved one, whose Path line says where to
    // restore it to.
    EXPECT_NE(qxtest::readFile(xdg() + "/Trash/info/Alpha.gba.trashinfo")
                  .find("Path=" + data() + "/roms/gba/Alpha.gba\n"),
              std::string::npos);
    EXPECT_FALSE(ui.gameOptionsOpen);
    EXPECT_EQ(titles(ui.systems[0]), std::vector<std::string>{"Beta"});
    // The game's record goes with it and the library is saved at once, although the game was
    // marked as a favourite.
    EXPECT_EQ(saved().entries.count("sdmc:/roms/gba/Alpha.gba"), 0u);
    EXPECT_EQ(ui.screen, Screen::Games);
}

// The title holds ".." inside a longer name, which must not be taken for a step to the parent
// folder.
TEST_F(GameOptionsTest, AGameWhoseNameHoldsDotsIsDeleted) {
    rom("gba", "Wait... What.gba");
    openOn(0, "Wait... What");
    deleteTheGame();
    EXPECT_EQ(ui.toastText, "Deleted Wait... What");
    EXPECT_FALSE(qxtest::pathExists(data() + "/roms/gba/Wait... What.gba"));
    EXPECT_EQ(titles(ui.systems[0]), (std::vector<std::string>{"Alpha", "Beta"}));
}

// The playlist names the cue files and each cue names its bin, so the delete has to follow two
// levels. Disc 1's files differ in case from the names that refer to them, and must still be found
// on a case-sensitive file system.
TEST_F(GameOptionsTest, DeletingAPlaylistTakesItsDiscsAlong) {
    rom("gba", "Quest.m3u", "Quest (Disc 1).cue\nQuest (Disc 2).cue\n");
    rom("gba", "QUEST (DISC 1).CUE", "FILE \"Quest (Disc 1).bin\" BINARY\n");
    rom("gba", "Quest (Disc 2).cue", "FILE \"Quest (Disc 2).bin\" BINARY\n");
    rom("gba", "quest (disc 1).bin");
    rom("gba", "Quest (Disc 2).bin");
    // Same name as disc 2's bin but in a subfolder, where no cue points; it must stay.
    rom("gba", "Other/Quest (Disc 2).bin");
    openOn(0, "Quest");
    deleteTheGame();
    EXPECT_EQ(ui.toastText, "Deleted Quest");
    for (const char* name : {"Quest.m3u", "QUEST (DISC 1).CUE", "Quest (Disc 2).cue",
                             "quest (disc 1).bin", "Quest (Disc 2).bin"}) {
        EXPECT_TRUE(qxtest::pathExists(trashFiles() + "/" + name)) << name;
    }
    EXPECT_TRUE(qxtest::pathExists(data() + "/roms/gba/Other/Quest (Disc 2).bin"));
}

TEST_F(GameOptionsTest, NothingIsDeletedWhenTheTrashRefuses) {
    qxtest::writeFile(root() + "/not-a-folder", "x");
    // A folder can't be made below a regular file, so the Trash can't be created and the move
    // fails. The file, its record and the open overlay must all be left as they were.
    setenv("XDG_DATA_HOME", (root() + "/not-a-folder/xdg").c_str(), 1);
    openOn(0, "Alpha");
    record(0, "Alpha.gba").fav = true;
    deleteTheGame();
    EXPECT_EQ(ui.toastText, "Couldn't delete Alpha. Is the file read-only?");
    EXPECT_EQ(qxtest::readFile(data() + "/roms/gba/Alpha.gba"), "x");
    EXPECT_TRUE(ui.gameOptionsOpen);
    EXPECT_TRUE(record(0, "Alpha.gba").fav);
}

// Where the program won't delete (a game outside the data folder, a drive that keeps no Trash,
// a USB stick on Windows) the first press says why and nothing is armed; the file stays however
// often A is pressed. A game on a drive that has one is asked for as before.
TEST_F(GameOptionsTest, AGameThatWontBeDeletedIsKeptAndTheFirstPressSaysWhy) {
    // Static, so that the lambda below can use it without a capture.
    static std::string stick;
    qxtest::writeFile(root() + "/outside/Far.gba", "far");
    openOn(0, "Alpha");
    // The second system is pointed at a folder outside data() and scanned again, so Far takes the
    // place of Gamma as its only game.
    ui.systems[1].romFolder = root() + "/outside";
    library::scanSystem(ui.systems[1], 1);
    stick = platform::nativePath(data() + "/roms/gba/Alpha.gba");
    platform::setDriveTrashCheckForTest([](const std::string& path) { return path != stick; });
    // The check is global to the program; the destructor takes it out again even when an ASSERT
    // leaves the test early.
    struct Restore {
        ~Restore() { platform::setDriveTrashCheckForTest(nullptr); }
    } restore;
    const std::string bin = platform::kRecycleBinName;
    const struct {
        int system;
        std::string title, path, told;
    } cases[] = {
        {1, "Far", root() + "/outside/Far.gba",
         "Far lies outside the data folder, and Quorvex deletes only inside it. Nothing was "
         "deleted"},
        {0, "Alpha", data() + "/roms/gba/Alpha.gba",
         "Alpha can't go to the " + bin + ": this drive has none. Nothing was deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string bytes = qxtest::readFile(c.path);
        select(c.system, c.title);
        ui.gameOptionsRow = kOptionsDelete;
        // A second press would delete if the first had armed anything, so the toast, the deadline
        // and the row's text are checked after both.
        for (int pressed = 0; pressed < 2; ++pressed) {
            press(kButtonA);
            EXPECT_EQ(ui.toastText, c.told);
            EXPECT_EQ(ui.deleteGameDeadline, 0u);
            EXPECT_EQ(value(kOptionsDelete), "");
        }
        EXPECT_EQ(qxtest::readFile(c.path), bytes);
        EXPECT_TRUE(ui.gameOptionsOpen);
        EXPECT_EQ(ui.systems[static_cast<size_t>(c.system)].games.size(), c.system == 0 ? 2u : 1u);
    }

    // The check refuses Alpha's path alone, so Beta in the same folder is armed as usual.
    select(0, "Beta");
    ui.gameOptionsRow = kOptionsDelete;
    press(kButtonA);
    EXPECT_EQ(ui.toastText, "Press A again to move Beta to the " + bin + ". Saves are kept");
    EXPECT_NE(ui.deleteGameDeadline, 0u);
}

TEST_F(GameOptionsTest, DeletingTheLastGameOfACollectionGoesHomeAndLeavesTheSearch) {
    openOn(0, "Alpha");
    record(0, "Beta.gba").fav = true;
    rebuildCollections(ui);
    rebuildShelf(ui);
    // The search results are filled by hand with Beta, to show that a delete from Favourites also
    // removes the game from a list that isn't open.
    ui.collections[library::kSearchCollection].games = {ui.systems[0].games[1]};
    select(library::collectionId(library::kFavouritesCollection), "Beta");
    deleteTheGame();
    EXPECT_EQ(ui.toastText, "Deleted Beta");
    // Beta was the only favourite, so its list is now empty and the screen falls back to Home.
    EXPECT_EQ(ui.screen, Screen::Home);
    EXPECT_TRUE(ui.collections[library::kFavouritesCollection].games.empty());
    EXPECT_TRUE(ui.collections[library::kSearchCollection].games.empty());
}

TEST_F(GameOptionsTest, TheClosingSaveKeepsAChangeWhenTheProgramEndsWithTheOverlayOpen) {
    openOn(0, "Beta");
    press(kButtonA);
    // The press alone writes nothing; the library file first appears through the close below.
    EXPECT_FALSE(qxtest::pathExists(libraryFile()));
    // What the frame loop does when the program closes with the overlay open.
    ui.closeGameOptions();
    EXPECT_TRUE(saved().entries["sdmc:/roms/gba/Beta.gba"].fav);
    EXPECT_FALSE(ui.gameOptionsOpen);
}

// The note goes through the real text-input dialog in a window of SDL's dummy driver; the
// frame hook types into it.
class GameNoteTest : public GameOptionsTest {
protected:
    void SetUp() override {
        GameOptionsTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = platform::createMainWindow("ignored", 0, 0, 1280, 720, 0);
        ASSERT_NE(window, nullptr);
        renderer = platform::createMainRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        // The hook and the flags below outlive a test, so they are reset here, or the next test
        // would start with them. The renderer is destroyed before its window.
        platform::textInputFrameHookForTest = nullptr;
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
        platform::forgetSessionWindow();
        platform::quitRequested = false;
        GameOptionsTest::TearDown();
    }
    // A on Note, the dialog answered with the typed text (replacing the selected old note)
    // and Return, or Escape when typed is null.
    void answerNote(const char* typed) {
        // The hook is set before A is pressed, because that press runs the dialog to its end
        // before it returns. Frame 0 types the text and frame 1 sends the key that ends the
        // dialog.
        platform::textInputFrameHookForTest = [typed](int frame, SDL_Renderer*) {
            SDL_Event event{};
            if (frame == 0 && typed != nullptr) {
                event.type = SDL_TEXTINPUT;
                // The event starts zeroed and the last byte is never written, so the text stays
                // terminated; one that doesn't fit the event's buffer would be cut.
                std::strncpy(event.text.text, typed, sizeof event.text.text - 1);
                SDL_PushEvent(&event);
            } else if (frame == 1) {
                const SDL_Keycode key = typed != nullptr ? SDLK_RETURN : SDLK_ESCAPE;
                event.key.keysym.sym = key;
                event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
                event.type = SDL_KEYDOWN;
                SDL_PushEvent(&event);
                event.type = SDL_KEYUP;
                SDL_PushEvent(&event);
            }
        };
        ui.gameOptionsRow = kOptionsNote;
        press(kButtonA);
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(GameNoteTest, TheNoteIsWrittenTrimmedAndRemovedWhenBlank) {
    openOn(0, "Alpha");
    const std::string note = data() + "/config/quorvex/journal/" +
                             library::journalDir("sdmc:/roms/gba/Alpha.gba").substr(29) + "/note";
    EXPECT_EQ(value(kOptionsNote), "Add one");

    answerNote("  Boss at the tower  ");
    EXPECT_EQ(ui.toastText, "Note saved");
    EXPECT_EQ(qxtest::readFile(note), "Boss at the tower");
    EXPECT_EQ(value(kOptionsNote), "Edit");
    EXPECT_TRUE(ui.gameOptionsOpen);

    // Escape gives the dialog up, and the stored note stays as it was.
    answerNote(nullptr);
    EXPECT_EQ(qxtest::readFile(note), "Boss at the tower");

    // Three spaces trim to nothing, so the file is removed instead of being written empty, and the
    // row offers to add a note again.
    answerNote("   ");
    EXPECT_EQ(ui.toastText, "Note removed");
    EXPECT_FALSE(qxtest::pathExists(note));
    EXPECT_EQ(value(kOptionsNote), "Add one");
}

}  // namespace
