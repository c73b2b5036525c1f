/*
 * Runs the collections, the game search and the rescan on ROM files that each test writes, and
 * checks the lists, the shelf and the selection that result. Searches go through ui.searchGames
 * with the platform's text prompt replaced by a function that returns a prepared answer. The tests
 * set up files and records first, because rebuildCollections and rescanAll derive the lists from
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/collections.h"
#include "platform/text_prompt.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/screens/card_metrics.h"

namespace {

using namespace ui;

using library::collectionId;

class CollectionsTest : public qxtest::GameLibraryTest {
protected:
    // The hook is global, so it is cleared to keep later tests from getting this answer.
    void TearDown() override {
        platform::promptAnswerForTest = nullptr;
        GameLibraryTest::TearDown();
    }
    // Every search of the test is answered with this text (nullptr: cancelled).
    static inline const char* answer = nullptr;
    // Stands in for the prompt: 0 means the text in the buffer was accepted, 1 that the user
    // cancelled. The hook is a plain function pointer, which is why the answer is static.
    static int answerPrompt(const char* header, const char* guide, bool password, char* buffer,
                            size_t size) {
        EXPECT_STREQ(header, "Search your games");
        EXPECT_STREQ(guide, "Part of a game name");
        EXPECT_FALSE(password);
        if (answer == nullptr) return 1;
        std::strncpy(buffer, answer, size - 1);
        return 0;
    }
    void search(const char* text) {
        answer = text;
        platform::promptAnswerForTest = answerPrompt;
        ui.searchGames();
    }
};

TEST_F(CollectionsTest, ContinueHoldsTheRecentlyPlayedGamesWithAResumeState) {
    for (int i = 0; i < 12; ++i) rom("gba", "g" + std::to_string(10 + i) + ".gba");
    rom("gba", "unplayed.gba");
    std::vector<library::System> systems{gbaSystem("GBA", "gba")};
    start(systems);
    for (int i = 0; i < 12; ++i) {
        const std::string title = "g" + std::to_string(10 + i);
        // Later numbers were played later, from g10 at 1000 to g21 at 1011, so the newest first
        // order starts at g21.
        record(0, title + ".gba").last_played = 1000 + i;
        // g13 has no state; every other played game has one.
        if (i != 3) resumeState(title);
    }
    resumeState("unplayed");
    record(0, "unplayed.gba").fav = true;
    // Favourites will hold only the unplayed game, so place 7 is out of range and the rebuild has
    // to bring it back to 0.
    ui.collections[library::kFavouritesCollection].selected = 7;
    rebuildCollections(ui);

    // Eleven played games have a state, but the list ends after eight: g12, g11 and g10 are left
    // out too. The unplayed game is missing despite its state.
    EXPECT_EQ(titles(ui.collections[library::kContinueCollection]),
              (std::vector<std::string>{"g21", "g20", "g19", "g18", "g17", "g16", "g15", "g14"}));
    // Recently played needs no state, so g13 counts here.
    EXPECT_EQ(ui.collections[library::kRecentlyPlayedCollection].games.size(), 12u);
    EXPECT_EQ(ui.collections[library::kFavouritesCollection].selected, 0);
}

TEST_F(CollectionsTest, SearchFindsPartOfANameAcrossSystems) {
    rom("gba", "Super ZELDA.gba");
    rom("gba", "Mario.gba");
    rom("gbc", "Zelda Tales.gba");
    start({gbaSystem("GBA", "gba"), gbaSystem("GBC", "gbc")});
    ASSERT_FALSE(ui.shelf.empty());

    // Lower-case "zel" has to match "ZELDA" in the middle of a name as well as "Zelda" at the
    // start.
    search("zel");
    const library::System& found = ui.collections[library::kSearchCollection];
    EXPECT_EQ(found.name, "\"zel\"");
    EXPECT_EQ(titles(found), (std::vector<std::string>{"Super ZELDA", "Zelda Tales"}));
    EXPECT_EQ(found.games[1].system, 1);
    EXPECT_TRUE(ui.searching);
    EXPECT_EQ(ui.shelf[static_cast<size_t>(ui.shelfSelection)],
              collectionId(library::kSearchCollection));
    EXPECT_EQ(ui.screen, Screen::Games);
    EXPECT_EQ(ui.gamesGridRow, 0);
    // The carousel is already scrolled to the search's card, one card width and gap for each place
    // before it.
    EXPECT_FLOAT_EQ(ui.homeScroll, static_cast<float>(ui.shelfSelection) *
                                       (cardMetrics.carouselCardWidth + cardMetrics.carouselGap));
}

TEST_F(CollectionsTest, ABlankOrCancelledSearchChangesNothingAndNoMatchSaysSo) {
    rom("gba", "Mario.gba");
    start({gbaSystem("GBA", "gba")});
    const std::vector<int32_t> shelf = ui.shelf;
    // An old result makes the difference visible: a blank or cancelled search leaves it, while a
    // search without a match empties the list.
    ui.collections[library::kSearchCollection].games.push_back({"old.gba", "old", 0});

    search("   ");
    search(nullptr);
    EXPECT_EQ(ui.collections[library::kSearchCollection].games.size(), 1u);
    EXPECT_TRUE(ui.toastText.empty());

    search("Kirby");
    EXPECT_EQ(ui.toastText, "No games match \"Kirby\"");
    EXPECT_TRUE(ui.collections[library::kSearchCollection].games.empty());
    EXPECT_FALSE(ui.searching);
    EXPECT_EQ(ui.shelf, shelf);
    EXPECT_EQ(ui.screen, Screen::Home);
}

TEST_F(CollectionsTest, RescanKeepsTheSelectedEntryOrItsClampedPlace) {
    rom("b", "b.gba");
    rom("c", "c.gba");
    start({gbaSystem("A", "a"), gbaSystem("B", "b"), gbaSystem("C", "c")});
    // A has no games yet, so it isn't on the shelf, and C, with id 2, stands at place 1.
    ASSERT_EQ(ui.shelf, (std::vector<int32_t>{1, 2}));
    selectShelfEntry(ui, 2);

    // A game turns up in A: the shelf grows in front of C, which stays selected.
    rom("a", "a.gba");
    ui.rescanAll();
    EXPECT_EQ(ui.shelf, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(ui.shelfSelection, 2);

    // C loses its only game and leaves the shelf: the selection keeps its clamped place.
    std::remove((data() + "/roms/c/c.gba").c_str());
    // The selection was at place 2; with two entries left the last place is 1, which now holds B.
    ui.rescanAll();
    EXPECT_EQ(ui.shelf, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ui.shelfSelection, 1);
}

}  // namespace
