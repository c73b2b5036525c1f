/*
 * Checks the game collections on the home shelf: which games they hold, what a search does to
 * them, and how the selection survives a rescan. The tests lay out ROM files, start the app on a
 * list of systems and then read its state directly. Searches run through the app's own prompt
 * call, which a hook answers with a preset text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/collections.h"
#include "platform/text_prompt.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/card_metrics.h"

namespace {

using library::collectionId;

class CollectionsTest : public qxtest::GameLibraryTest {
protected:
    // The hook outlives the test object, so it is cleared here; left set, it would answer prompts
    // of later tests.
    void TearDown() override {
        platform::promptAnswerForTest = nullptr;
        GameLibraryTest::TearDown();
    }
    // Every search of the test is answered with this text (nullptr: cancelled).
    static inline const char* answer = nullptr;
    // Static because the hook is given no object, which is also why the text lies in a static
    // member. A return of 1 stands for a cancelled prompt, 0 for an accepted one.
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
        app.searchGames();
    }
};

TEST_F(CollectionsTest, ContinueHoldsTheRecentlyPlayedGamesWithAResumeState) {
    for (int i = 0; i < 12; ++i) rom("gba", "g" + std::to_string(10 + i) + ".gba");
    rom("gba", "unplayed.gba");
    std::vector<library::System> systems{gbaSystem("GBA", "gba")};
    start(systems);
    for (int i = 0; i < 12; ++i) {
        const std::string title = "g" + std::to_string(10 + i);
        // Later games are more recent, so the list runs from g21 (1011) downwards. Eleven games
        // qualify, yet it stops after eight, at g14.
        record(0, title + ".gba").last_played = 1000 + i;
        // g13 has no state; every other played game has one.
        if (i != 3) resumeState(title);
    }
    // Has a state and is a favourite but was never played, so it must stay out of both Continue
    // and the twelve recently played.
    resumeState("unplayed");
    record(0, "unplayed.gba").fav = true;
    // Past the end of a list that will hold one game; the rebuild must bring it back to 0.
    app.collections[library::kFavouritesCollection].selected = 7;
    rebuildCollections(app);

    EXPECT_EQ(titles(app.collections[library::kContinueCollection]),
              (std::vector<std::string>{"g21", "g20", "g19", "g18", "g17", "g16", "g15", "g14"}));
    EXPECT_EQ(app.collections[library::kRecentlyPlayedCollection].games.size(), 12u);
    EXPECT_EQ(app.collections[library::kFavouritesCollection].selected, 0);
}

TEST_F(CollectionsTest, SearchFindsPartOfANameAcrossSystems) {
    rom("gba", "Super ZELDA.gba");
    rom("gba", "Mario.gba");
    rom("gbc", "Zelda Tales.gba");
    start({gbaSystem("GBA", "gba"), gbaSystem("GBC", "gbc")});
    ASSERT_FALSE(app.shelf.empty());

    search("zel");
    const library::System& found = app.collections[library::kSearchCollection];
    EXPECT_EQ(found.name, "\"zel\"");
    EXPECT_EQ(titles(found), (std::vector<std::string>{"Super ZELDA", "Zelda Tales"}));
    // The game remembers its system by position in the list given to start: 1 is GBC.
    EXPECT_EQ(found.games[1].system, 1);
    EXPECT_TRUE(app.searching);
    EXPECT_EQ(app.shelf[static_cast<size_t>(app.shelfSelection)],
              collectionId(library::kSearchCollection));
    EXPECT_EQ(app.screen, 1);
    EXPECT_EQ(app.gamesGridRow, 0);
    EXPECT_FLOAT_EQ(app.homeScroll, static_cast<float>(app.shelfSelection) *
                                        (cardMetrics.carouselCardWidth + cardMetrics.carouselGap));
}

TEST_F(CollectionsTest, ABlankOrCancelledSearchChangesNothingAndNoMatchSaysSo) {
    rom("gba", "Mario.gba");
    start({gbaSystem("GBA", "gba")});
    const std::vector<int32_t> shelf = app.shelf;
    // A leftover result. The blank and cancelled searches must leave it alone, while the search
    // without a match must clear it.
    app.collections[library::kSearchCollection].games.push_back({"old.gba", "old", 0});

    search("   ");
    search(nullptr);
    EXPECT_EQ(app.collections[library::kSearchCollection].games.size(), 1u);
    EXPECT_TRUE(app.toastText.empty());

    search("Kirby");
    EXPECT_EQ(app.toastText, "No games match \"Kirby\"");
    EXPECT_TRUE(app.collections[library::kSearchCollection].games.empty());
    EXPECT_FALSE(app.searching);
    EXPECT_EQ(app.shelf, shelf);
    EXPECT_EQ(app.screen, 0);
}

TEST_F(CollectionsTest, RescanKeepsTheSelectedEntryOrItsClampedPlace) {
    rom("b", "b.gba");
    rom("c", "c.gba");
    start({gbaSystem("A", "a"), gbaSystem("B", "b"), gbaSystem("C", "c")});
    ASSERT_EQ(app.shelf, (std::vector<int32_t>{1, 2}));
    // The 2 is the system C, not a place: the shelf has only two entries, and C stands at place 1.
    // After A joins, its place becomes 2.
    selectShelfEntry(app, 2);

    // A game turns up in A: the shelf grows in front of C, which stays selected.
    rom("a", "a.gba");
    app.rescanAll();
    EXPECT_EQ(app.shelf, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(app.shelfSelection, 2);

    // C loses its only game and leaves the shelf: the selection keeps its clamped place.
    std::remove((data() + "/roms/c/c.gba").c_str());
    app.rescanAll();
    EXPECT_EQ(app.shelf, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(app.shelfSelection, 1);
}

}  // namespace
