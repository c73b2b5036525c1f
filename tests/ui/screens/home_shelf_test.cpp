// The home entry list and the home screen's input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/collections.h"
#include "platform/buttons.h"
#include "tests/support/test_folders.h"
#include "ui/screens/card_metrics.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

// The game count is what matters to the shelf: 0 gives a system that it lists only under show all,
// or when no system has games. Games are named by position, so "s1" with 2 games holds "s10" and
// "s11".
library::System systemWith(const std::string& name, int games) {
    library::System system;
    system.name = name;
    for (int i = 0; i < games; ++i) system.games.push_back({name + std::to_string(i), "t", 0});
    return system;
}

// Clears first, so the collection ends with exactly this many games whatever it held before. Its
// other fields, such as the selected game, stay as they are.
void giveGames(library::System& collection, int games) {
    collection.games.clear();
    for (int i = 0; i < games; ++i) collection.games.push_back({"f", "t", 0});
}

// Display options are process-wide: every test leaves them as it found them.
class HomeTest : public qxtest::FoldersTest {
protected:
    // The options are saved after the base class's set-up, so that state is what TearDown puts
    // back.
    void SetUp() override {
        FoldersTest::SetUp();
        saved_ = displayOptions;
    }
    // Runs after a failed ASSERT too, so a test that stops halfway still can't pass its layout or
    // card size on to the next.
    void TearDown() override {
        displayOptions = saved_;
        FoldersTest::TearDown();
    }
    // New for each test, as GoogleTest builds the fixture anew. The table tests use an App of
    // their own per case instead.
    App app;

private:
    DisplayOptions saved_;
};

// One rebuild of the shelf: the inputs up to selection, then what is expected. A shelf entry from
// 0 up is an index into the systems; a negative one is a collection, -1 - index, so collection 2
// is listed as -3.
struct ShelfCase {
    const char* name;
    std::vector<int> systemGames;  // games per system
    bool showAll;
    bool searching;
    // Index 0 holds the search results, listed by the searching flag and not by their games. The
    // test reads one number per collection, so a row must have at least kCollectionCount of them.
    std::vector<int> collectionGames;  // per collection index 0..4
    // The selection before the rebuild, which may lie past the end: 7 on a shelf of two entries
    // becomes 1, and 3 on an empty shelf becomes 0.
    int selection;
    std::vector<int32_t> shelf;
    int selected;
};

TEST_F(HomeTest, EntryListFollowsGamesShowAllAndCollections) {
    const ShelfCase cases[] = {
        {"only systems with games", {2, 0, 1}, false, false, {0, 0, 0, 0, 0}, 0, {0, 2}, 0},
        {"show all lists empty systems", {2, 0, 1}, true, false, {0, 0, 0, 0, 0}, 0, {0, 1, 2}, 0},
        {"no games anywhere lists every system",
         {0, 0},
         false,
         false,
         {0, 0, 0, 0, 0},
         0,
         {0, 1},
         0},
        {"collections with games lead, Continue first",
         {1},
         false,
         false,
         {3, 1, 1, 1, 1},
         0,
         {-5, -2, -3, -4, 0},
         0},
        {"empty collections are left out", {1}, false, false, {0, 0, 2, 0, 0}, 0, {-3, 0}, 0},
        {"search leads while searching", {1}, false, true, {0, 1, 0, 0, 0}, 0, {-1, -2, 0}, 0},
        {"search is listed even without games", {1}, false, true, {0, 0, 0, 0, 0}, 0, {-1, 0}, 0},
        {"search results without searching are not listed",
         {1},
         false,
         false,
         {4, 0, 0, 0, 0},
         0,
         {0},
         0},
        {"collections alone do not hide the empty systems",
         {0, 0},
         false,
         false,
         {0, 2, 0, 0, 0},
         0,
         {-2, 0, 1},
         0},
        {"selection clamped to the last entry",
         {1, 1},
         false,
         false,
         {0, 0, 0, 0, 0},
         7,
         {0, 1},
         1},
        {"selection kept when in range", {1, 1, 1}, false, false, {0, 0, 0, 0, 0}, 1, {0, 1, 2}, 1},
        {"empty shelf clamps to 0", {}, false, false, {0, 0, 0, 0, 0}, 3, {}, 0},
    };
    for (const ShelfCase& c : cases) {
        SCOPED_TRACE(c.name);
        App fresh;
        for (size_t i = 0; i < c.systemGames.size(); ++i) {
            fresh.systems.push_back(systemWith("s" + std::to_string(i), c.systemGames[i]));
        }
        for (int i = 0; i < library::kCollectionCount; ++i) {
            giveGames(fresh.collections[i], c.collectionGames[i]);
        }
        fresh.showAll = c.showAll;
        fresh.searching = c.searching;
        fresh.shelfSelection = c.selection;
        // The rebuild comes before the other two checks because it fills the shelf they read. The
        // clamped selection is both returned and stored, and the two must agree.
        EXPECT_EQ(rebuildShelf(fresh), c.selected);
        EXPECT_EQ(fresh.shelf, c.shelf);
        EXPECT_EQ(fresh.shelfSelection, c.selected);
    }
}

// Entry 3 stands at positions 2 and 3, and the first wins. Entry 7 is absent, so the selection
// stays at 2 rather than falling back to 0.
TEST_F(HomeTest, SelectShelfEntryTakesTheFirstOccurrenceOrLeavesTheSelection) {
    app.shelf = {-5, 0, 3, 3};
    app.shelfSelection = 1;
    selectShelfEntry(app, 3);
    EXPECT_EQ(app.shelfSelection, 2);
    selectShelfEntry(app, 7);
    EXPECT_EQ(app.shelfSelection, 2);
    selectShelfEntry(app, -5);
    EXPECT_EQ(app.shelfSelection, 0);
}

// Layout 0 is the carousel and 1 the grid; card sizes 0, 1 and 2 give the grid five, four and
// three columns. Both are plain numbers here and cast to their enums in the test.
struct MoveCase {
    const char* name;
    int layout;
    int cardSize;
    int entries;
    int from;
    Directions directions;
    int to;
};

// With ten entries in four columns the last row holds only 8 and 9. Down from 6 would land on 10,
// so it takes the last entry, 9; down from 8 has no row below it and stays.
TEST_F(HomeTest, MovesWrapSidewaysAndRowsStopAtTheGridEdges) {
    // The flags stand in the order up, down, left, right.
    const Directions right{false, false, false, true};
    const Directions left{false, false, true, false};
    const Directions down{false, true, false, false};
    const Directions up{true, false, false, false};
    const MoveCase cases[] = {
        {"carousel right", 0, 1, 5, 1, right, 2},
        {"carousel right on the last wraps", 0, 1, 5, 4, right, 0},
        {"carousel left on the first wraps", 0, 1, 5, 0, left, 4},
        {"carousel ignores down", 0, 1, 10, 1, down, 1},
        {"carousel one entry stays", 0, 1, 1, 0, right, 0},
        {"grid right on the last wraps", 1, 1, 10, 9, right, 0},
        {"grid left on the first wraps", 1, 1, 10, 0, left, 9},
        {"grid down a full row", 1, 1, 10, 1, down, 5},
        {"grid down into the short last row", 1, 1, 10, 5, down, 9},
        {"grid down from the last entry stays", 1, 1, 10, 9, down, 9},
        {"grid down past the short row's end", 1, 1, 10, 6, down, 9},
        {"grid down on the last row stays", 1, 1, 10, 8, down, 8},
        {"grid up", 1, 1, 10, 9, up, 5},
        {"grid up on the first row stays", 1, 1, 10, 2, up, 2},
        {"grid small cards have five columns", 1, 0, 12, 1, down, 6},
        {"grid large cards have three columns", 1, 2, 12, 1, down, 4},
        {"grid right then left in one frame", 1, 1, 10, 3, {false, false, true, true}, 3},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout and card size are process-wide and not part of App, so they are set for each case
        // before the input is handled.
        displayOptions.homeLayout = static_cast<HomeLayout>(c.layout);
        displayOptions.cardSize = static_cast<CardSize>(c.cardSize);
        App fresh;
        // One game each, so that every system is listed and a shelf position equals its system's
        // index.
        for (int i = 0; i < c.entries; ++i) fresh.systems.push_back(systemWith("s", 1));
        rebuildShelf(fresh);
        fresh.shelfSelection = c.from;
        // A marker no case expects to survive a move: any other value written over it, 0 included,
        // counts as a started switch.
        const uint32_t untouched = 0xDEAD0001;
        fresh.homeSwitchAt = untouched;
        homeInput(fresh, FrameInput{0, c.directions});
        EXPECT_EQ(fresh.shelfSelection, c.to);
        // The switch animation starts only when the selection changed.
        EXPECT_EQ(fresh.homeSwitchAt != untouched, c.to != c.from);
        EXPECT_EQ(fresh.screen, Screen::Home);
    }
}

// The shelf is never filled here, and A, Y and all four directions arrive in one frame. The
// missing settings file shows that Y did not save either.
TEST_F(HomeTest, EmptyShelfIgnoresEveryButton) {
    FrameInput input{platform::kButtonA | platform::kButtonY, {true, true, true, true}};
    homeInput(app, input);
    EXPECT_EQ(app.screen, Screen::Home);
    EXPECT_FALSE(app.showAll);
    EXPECT_EQ(app.shelfSelection, 0);
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/settings.ini"));
}

TEST_F(HomeTest, ShowAllKeepsTheSelectedSystemJumpsTheCarouselAndSaves) {
    app.systems = {systemWith("a", 0), systemWith("b", 2), systemWith("c", 0), systemWith("d", 1)};
    rebuildShelf(app);
    // Stops the test if this fails, since the positions below build on it: d is at 1 here and at 3
    // once all four systems are listed.
    ASSERT_EQ(app.shelf, (std::vector<int32_t>{1, 3}));
    app.shelfSelection = 1;  // d
    homeInput(app, FrameInput{platform::kButtonY, {}});
    EXPECT_TRUE(app.showAll);
    EXPECT_EQ(app.shelf, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(app.shelfSelection, 3);
    const float pitch = static_cast<float>(cardMetrics.carouselCardWidth + cardMetrics.carouselGap);
    // The scroll must be at the third card's offset after a single input call, with no frames in
    // between to slide there.
    EXPECT_EQ(app.homeScroll, pitch * 3);
    EXPECT_NE(qxtest::readFile(data() + "/config/quorvex/settings.ini").find("show_all = true"),
              std::string::npos);

    // Hiding the empty systems again while one of them is selected: the position is kept,
    // clamped to the shorter list.
    app.shelfSelection = 2;  // c, which has no games
    // c is not in the shorter list {1, 3}, so its position 2 is clamped to 1, which selects d.
    homeInput(app, FrameInput{platform::kButtonY, {}});
    EXPECT_FALSE(app.showAll);
    EXPECT_EQ(app.shelf, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(app.shelfSelection, 1);
    EXPECT_NE(qxtest::readFile(data() + "/config/quorvex/settings.ini").find("show_all = false"),
              std::string::npos);
}

// The grid's top row is the one above the selected game's, but never below 0: game 2 * columns is
// in row 2, so row 1 is on top. Forty games hold the largest index, 3 * columns + 1, for up to 12
// columns.
TEST_F(HomeTest, OpeningPutsTheSelectedGameInTheGamesGridsSecondRow) {
    app.systems = {systemWith("a", 40), systemWith("b", 40)};
    rebuildShelf(app);
    const int columns = cardMetrics.gridColumns;
    const struct {
        int selectedGame;
        int row;
    } cases[] = {{0, 0}, {columns - 1, 0}, {columns, 0}, {2 * columns, 1}, {3 * columns + 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selectedGame);
        // The case before left the app on the games screen, where this input would not be the home
        // screen's.
        app.screen = Screen::Home;
        app.shelfSelection = 1;
        app.systems[1].selected = c.selectedGame;
        homeInput(app, FrameInput{platform::kButtonA, {}});
        EXPECT_EQ(app.screen, Screen::Games);
        EXPECT_EQ(app.gamesGridRow, c.row);
        EXPECT_EQ(app.gamesGridScroll, static_cast<float>(c.row * (cardMetrics.gridRowGap +
                                                                   cardMetrics.gridCardHeight)));
    }
}

// Favourites lead the shelf, so the untouched selection 0 opens them. Their selected game is in
// row 3, which puts row 2 on top; 30 games are enough for up to nine columns.
TEST_F(HomeTest, OpeningACollectionUsesItsSelection) {
    app.systems = {systemWith("a", 1)};
    giveGames(app.collections[library::kFavouritesCollection], 30);
    app.collections[library::kFavouritesCollection].selected = 3 * cardMetrics.gridColumns;
    rebuildShelf(app);
    ASSERT_EQ(app.shelf.front(), -3);
    homeInput(app, FrameInput{platform::kButtonA, {}});
    EXPECT_EQ(app.screen, Screen::Games);
    EXPECT_EQ(app.gamesGridRow, 2);
}

}  // namespace
