// The games screen: its input, and what its three views draw where, on the software renderer.
#include <gtest/gtest.h>

#include <string>

#include "library/collections.h"
#include "platform/buttons.h"
#include "tests/ui/software_screen.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/games_parts.h"
#include "ui/session/frame_input.h"
#include "ui/session/frame_pacing.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

// Drives the games screen's input, hint and drawing functions directly on app_, which holds one
// installed system, at index 0, whose game list each test fills. The display options and card
// metrics are globals, so SetUp starts from known values and TearDown puts the defaults back, or
// one test's changes would reach the next.
class GamesScreen : public qxtest::DrawTest {
protected:
    void SetUp() override {
        qxtest::DrawTest::SetUp();
        ASSERT_TRUE(app_.applyTheme(builtInTheme()));
        displayOptions = DisplayOptions{};
        // Still frames: what is drawn doesn't depend on time.
        displayOptions.animations = Animations::Off;
        cardMetrics = CardMetrics{};
        // Four cards of 204 and three gaps of 60 make 996 px, which leaves 142 px on either side
        // of a 1280 px screen. The ring test counts its pixels from that edge.
        cardMetrics.gridColumns = 4;
        cardMetrics.gridCardWidth = 204;
        cardMetrics.gridCardHeight = 280;
        cardMetrics.gridColumnGap = 60;
        cardMetrics.gridRowGap = 28;
        qxtest::writeFile(data() + "/config/quorvex/.keep", "");
        library::System gba;
        gba.name = "Game Boy Advance";
        // The sdmc: prefix stands for the test's data folder, so covers for this system are
        // written under data() + "/roms/gba/covers".
        gba.romFolder = "sdmc:/roms/gba";
        gba.installed = true;
        app_.systems.push_back(gba);
        // Shelf entries that aren't negative are indexes into systems, so this shelf holds just
        // the system above.
        app_.shelf = {0};
        app_.shelfSelection = 0;
        app_.screen = Screen::Games;
    }
    void TearDown() override {
        displayOptions = DisplayOptions{};
        cardMetrics = CardMetrics{};
        qxtest::DrawTest::TearDown();
    }
    // Titles follow the index, which lets a test name a game's cover file without looking it up.
    // The selection is left as it was, so a test sets it after calling this.
    void setGames(int n) {
        auto& games = app_.systems[0].games;
        games.clear();
        for (int i = 0; i < n; ++i) {
            games.push_back({"Game " + std::to_string(i) + ".gba", "Game " + std::to_string(i), 0});
        }
    }
    int& selected() { return app_.systems[0].selected; }
    // Feeds one frame of input. The buttons are a bit mask, and directions left out count as not
    // pressed.
    bool press(uint64_t buttons, Directions directions = {}) {
        return gamesInput(app_, FrameInput{buttons, directions});
    }
    // Both corners belong to the box. Text is looked for this way because which pixels its glyphs
    // light depends on the font.
    bool anyLit(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (screen_.lit(x, y)) return true;
            }
        }
        return false;
    }
};

TEST_F(GamesScreen, MovesStopAtTheEndsAndUpDownMoveOnlyInTheGrid) {
    // Twelve games in five columns fill the rows 0-4, 5-9 and 10-11, so the last row is too short
    // for some moves down.
    cardMetrics.gridColumns = 5;
    setGames(12);
    struct Row {
        int view, from;
        uint64_t buttons;
        Directions directions;
        int to;
    };
    const Directions right{false, false, false, true}, left{false, false, true, false};
    const Directions down{false, true, false, false}, up{true, false, false, false};
    // Down from 7 would give 12, one past the end, so it lands on 11. In the grid L and R move two
    // rows, ten games: 3 goes to 13 and is held at 11, 11 goes back to 1, and 1 is held at 0. Up
    // from 3 has no row above and stays.
    const Row rows[] = {
        {1, 7, 0, down, 11},  // into the shorter last row: its last game
        {1, 3, platform::kButtonR, {}, 11},
        {1, 11, platform::kButtonL, {}, 1},
        {1, 1, platform::kButtonL, {}, 0},
        {1, 3, 0, up, 3},
        {1, 8, 0, up, 3},
        {0, 11, 0, right, 11},
        {0, 0, 0, left, 0},
        {0, 5, 0, down, 5},
        {2, 5, 0, up, 5},
        {2, 5, platform::kButtonR, {}, 11},
        {0, 4, 0, right, 5},
    };
    for (const Row& row : rows) {
        app_.gamesView = static_cast<GamesView>(row.view);
        selected() = row.from;
        EXPECT_FALSE(press(row.buttons, row.directions));
        EXPECT_EQ(selected(), row.to) << "view " << row.view << " from " << row.from;
    }
}

TEST_F(GamesScreen, ZlCyclesTheViewsAndSavesEachChange) {
    setGames(3);
    selected() = 2;
    // Three presses go once round, and the last brings the view back to Vexa.
    for (GamesView expected : {GamesView::Grid, GamesView::CollectorsShelf, GamesView::Vexa}) {
        press(platform::kButtonZL);
        EXPECT_EQ(app_.gamesView, expected);
        // The scroll is counted in games and lands on the selected one at once, whichever view
        // comes next.
        EXPECT_EQ(app_.gamesScroll, 2.0f);
        const std::string saved = qxtest::readFile(data() + "/config/quorvex/settings.ini");
        // The newline in the search text makes the whole number match, not just its first digit.
        EXPECT_NE(saved.find("view = " + std::to_string(static_cast<int>(expected)) + "\n"),
                  std::string::npos)
            << saved;
    }
}

TEST_F(GamesScreen, BackOnSearchResultsDropsTheSearchEntry) {
    setGames(2);
    app_.collections[library::kSearchCollection].games = app_.systems[0].games;
    app_.searching = true;
    rebuildShelf(app_);
    app_.shelfSelection = 0;
    // Makes sure the search entry is there and selected before B is pressed. Otherwise its absence
    // afterwards would prove nothing.
    ASSERT_EQ(app_.shelf[0], library::collectionId(library::kSearchCollection));
    press(platform::kButtonB);
    EXPECT_EQ(app_.screen, Screen::Home);
    EXPECT_FALSE(app_.searching);
    for (int32_t id : app_.shelf) EXPECT_NE(id, library::collectionId(library::kSearchCollection));
}

TEST_F(GamesScreen, YOpensTheGameOptionsOnlyWithGames) {
    setGames(0);
    press(platform::kButtonY);
    EXPECT_FALSE(app_.gameOptionsOpen);
    setGames(1);
    // Leftovers from an earlier opening, planted to show that opening the options clears the text
    // and goes back to the first row.
    app_.optionsEmulatorText = "old";
    app_.gameOptionsRow = 3;
    press(platform::kButtonY);
    EXPECT_TRUE(app_.gameOptionsOpen);
    EXPECT_EQ(app_.gameOptionsRow, 0);
    EXPECT_EQ(app_.optionsEmulatorText, "");
}

TEST_F(GamesScreen, ContinueReadsResumeExceptOnTheShelf) {
    // The A button's hint is the last in the list, so its label is what the button promises to do.
    const auto label = [](const std::vector<ButtonHint>& hints) { return hints.back().label; };
    EXPECT_EQ(label(gamesHints(GamesView::Vexa, true, false)), "Resume");
    EXPECT_EQ(label(gamesHints(GamesView::Grid, true, false)), "Resume");
    EXPECT_EQ(label(gamesHints(GamesView::CollectorsShelf, true, false)), "Play");
    EXPECT_EQ(label(gamesHints(GamesView::Vexa, false, false)), "Play");
}

TEST_F(GamesScreen, XHintReadsStopWhileBoxArtRunsInEveryView) {
    // Joining the hints into one string checks their order as well as their words. The ZL hint
    // names the view that the next press leads to.
    const auto labels = [](const std::vector<ButtonHint>& hints) {
        std::string text;
        for (const ButtonHint& hint : hints) text += hint.fallback + hint.label + " ";
        return text;
    };
    EXPECT_EQ(labels(gamesHints(GamesView::Vexa, false, false)),
              "(L) (R)Jump (Y)Options (X)Box art (ZL)Grid view (B)Back (A)Play ");
    EXPECT_EQ(labels(gamesHints(GamesView::Grid, false, true)),
              "(L) (R)Page (Y)Options (X)Stop (ZL)Shelf view (B)Back (A)Play ");
    EXPECT_EQ(labels(gamesHints(GamesView::CollectorsShelf, false, true)),
              "(ZL)Vexa view (Y)Options (X)Stop (B)Back (A)Play ");
}

TEST_F(GamesScreen, XAsksForTheEntrysBoxArt) {
    setGames(2);
    // The system has no artName yet, so there is nowhere to look and the scraper must not start.
    press(platform::kButtonX);
    EXPECT_EQ(app_.toastText, "No box art source for Game Boy Advance");
    EXPECT_FALSE(app_.scraper.running);

    app_.systems[0].artName = "Nintendo - Game Boy Advance";
    app_.media = false;  // covers only
    displayOptions.backgroundArt = false;
    // Both games get a cover named after their title. An empty file is enough to count as box art,
    // and with other media and background art off nothing is left to fetch.
    for (int i = 0; i < 2; ++i) {
        qxtest::writeFile(data() + "/roms/gba/covers/Game " + std::to_string(i) + ".jpg", "");
    }
    press(platform::kButtonX);
    EXPECT_EQ(app_.toastText, "Every game here already has box art");
    EXPECT_FALSE(app_.scraper.running);
}

TEST_F(GamesScreen, GridRingsTheSelectedCard) {
    setGames(6);
    app_.gamesView = GamesView::Grid;
    // The selected card runs from x 134 and y 104, and its ring from 129 and 99, so x 131 and y
    // 101 fall on the ring while x 140 is inside the card. The next card starts at 406, and its
    // ring would cover x 403.
    drawGamesAt(app_, 1000);
    // x0 = 142, rows from y = 112; the selected card grows by 16 about (-8, -8), the ring by 5.
    EXPECT_EQ(screen_.at(131, 250), app_.theme.select);
    EXPECT_EQ(screen_.at(200, 101), app_.theme.select);
    EXPECT_NE(screen_.at(140, 250), app_.theme.select);  // the card itself covers the inside
    // An unselected neighbour has no ring.
    EXPECT_NE(screen_.at(142 + 264 - 3, 250), app_.theme.select);
}

TEST_F(GamesScreen, OneGameVexaPositionAndFullThumb) {
    setGames(1);
    drawGamesAt(app_, 1000);
    // With a single game the thumb fills the whole track, so both ends and the middle have the
    // accent colour.
    for (int x : {1002, 1110, 1217}) EXPECT_EQ(screen_.at(x, 133), app_.theme.accent) << x;
    EXPECT_TRUE(anyLit(1150, 96, 1219, 120));  // "1 / 1"
}

TEST_F(GamesScreen, HiddenDetailsDrawNothingButKeepThePosition) {
    setGames(3);
    selected() = 1;
    app_.gamesScroll = 1;
    // With the medium card the details line sits at half + 398 = 584.
    drawGamesAt(app_, 1000);
    EXPECT_TRUE(anyLit(300, 584, 980, 650));
    // Without this the details drawn by the first frame would still be lit and the next check
    // would fail.
    screen_.clear();
    displayOptions.gameDetails = GameDetails::Hidden;
    drawGamesAt(app_, 1000);
    EXPECT_FALSE(anyLit(300, 584, 980, 650));
    EXPECT_TRUE(anyLit(1150, 96, 1219, 120));
    // The second of three games puts the thumb over the middle of the track, which runs from about
    // 1002 to 1217.
    EXPECT_EQ(screen_.at(1110, 133), app_.theme.accent);
}

TEST_F(GamesScreen, ShelfOpensTheSelectedSpineOnItsBoard) {
    setGames(40);
    selected() = 20;
    app_.gamesView = GamesView::CollectorsShelf;
    // Spines are 74 px apart and the open one is 250 wide, so its centre is at 74 x 20 + 125 =
    // 1605. Scrolling by 965 brings that to 640, the middle of the screen.
    app_.shelfScroll = 74 * 20 + 125 - 640;
    drawGamesAt(app_, 1000);
    // The selected spine's frame (250 + 10 wide) is centred on x = 640; the board is opaque.
    EXPECT_EQ(screen_.at(512, 300), app_.theme.select);
    // The frame is 260 wide and spans 510 to 769, so 512 and 767 lie just inside its left and
    // right edges.
    EXPECT_EQ(screen_.at(767, 300), app_.theme.select);
    EXPECT_TRUE(screen_.lit(100, 556));
}

TEST_F(GamesScreen, EmptyEntryShowsWhereGamesGo) {
    setGames(0);
    app_.gamesView = GamesView::Vexa;
    drawGamesAt(app_, 1000);
    EXPECT_TRUE(anyLit(300, 330, 980, 360));
    EXPECT_TRUE(anyLit(300, 440, 980, 460));
    // No cards, no scroll bar.
    EXPECT_FALSE(screen_.lit(1110, 133));
}

}  // namespace
