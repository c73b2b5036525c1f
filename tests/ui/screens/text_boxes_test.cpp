// Every view with the longest titles of real shape: each text stays inside the box it belongs
// to. A text's pixels are those that change when only that text is taken away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/text_layout.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/home_parts.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

const std::string kLongTitle = "Blazing Adventure - Rise of the Machines (Japan) (En)";
// A No-Intro name with every tag it may carry.
const std::string kLongestTitle =
    "Blazing Adventure - Rise of the Machines - The Complete Collector's Edition Remastered "
    "(Japan, Asia) (En,Ja,Fr,De,Es,It,Nl,Pt,Sv) (Rev 2)";

struct Box {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The home header's logo, which turns with the time; the games header's title line, which
// shows the selected title in the grid and on the shelf; the Note row's value ("Add one" or
// "Edit").
constexpr Box kLogo{0, 0, 112, 92};
constexpr Box kHeaderTitle{50, 40, 930, 52};
constexpr Box kNoteValue{700, 415, 300, 60};

class TextBoxes : public qxtest::DrawTest {
protected:
    void SetUp() override {
        qxtest::DrawTest::SetUp();
        displayOptions = DisplayOptions{};
        displayOptions.animations = Animations::Off;
        displayOptions.statusBar = false;
        displayOptions.cardSize = CardSize::Medium;
        applyCardSize(false);
        ASSERT_TRUE(app_.applyTheme(builtInTheme()));
        for (const char* name : {"Nintendo Entertainment System", "Game Boy Advance"}) {
            library::System system;
            system.name = name;
            system.romFolder = std::string("sdmc:/roms/") + (name[0] == 'N' ? "nes" : "gba");
            system.emulator = "sdmc:/emulators/retroarch";
            system.colour = packedColour(40, 80, 200);
            system.installed = true;
            const int index = static_cast<int>(app_.systems.size());
            for (const char* title : {"Alpha", "Beta", "Gamma"}) {
                system.games.push_back({std::string(title) + ".bin", title, index});
            }
            app_.systems.push_back(system);
        }
        rebuildShelf(app_);
    }
    void TearDown() override {
        displayOptions = DisplayOptions{};
        cardMetrics = CardMetrics{};
        qxtest::DrawTest::TearDown();
    }

    std::vector<uint32_t> frame(const std::function<void()>& draw) {
        screen_.clear();
        draw();
        std::vector<uint32_t> pixels(1280 * 720);
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) pixels[y * 1280 + x] = screen_.at(x, y);
        }
        return pixels;
    }

    // Draws the frame with `set` given the text and with it given "", and expects every pixel
    // that differs inside one of the boxes; the text must have drawn something.
    void expectInside(const std::string& text, const std::function<void(const std::string&)>& set,
                      const std::function<void()>& draw, const std::vector<Box>& boxes) {
        set("");
        const std::vector<uint32_t> without = frame(draw);
        set(text);
        const std::vector<uint32_t> with = frame(draw);
        int changed = 0, outside = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) {
                if (with[y * 1280 + x] == without[y * 1280 + x]) continue;
                ++changed;
                bool held = false;
                for (const Box& box : boxes) held = held || box.holds(x, y);
                if (!held && outside++ == 0) firstX = x, firstY = y;
            }
        }
        EXPECT_GT(changed, 0) << text;
        EXPECT_EQ(outside, 0) << text << ": first at (" << firstX << ", " << firstY << ")";
    }

    library::Game& firstGame() { return app_.systems[0].games[0]; }
    void gamesScreen(GamesView view) {
        app_.screen = Screen::Games;
        app_.gamesView = view;
        app_.shelfSelection = 0;
    }
    // Did any line drawn alone hold exactly this text?
    bool drewLine(const std::string& line) {
        for (const auto& [key, entry] : app_.textCache) {
            if (key.size() >= line.size() + 1 &&
                key.compare(key.size() - line.size() - 1, std::string::npos, "|" + line) == 0)
                return true;
        }
        return false;
    }
};

TEST_F(TextBoxes, CarouselNameStaysAboveItsCountAndBreaksNoWord) {
    // The selected card, centred: 286 x 374 from (497, 193); the count line begins at 511.
    auto& name = app_.systems[0].name;
    expectInside(
        "Nintendo Entertainment System", [&](const std::string& text) { name = text; },
        [&] { app_.drawHome(); }, {{497, 193, 286, 511 - 193}, {0, 400, 1280, 80}, kLogo});
    EXPECT_TRUE(drewLine("Entertainment"));
}

TEST_F(TextBoxes, HomeGridNamesEndAboveTheirCountLine) {
    displayOptions.homeLayout = HomeLayout::Grid;
    // The first card of four columns: 273 x 185 at (60, 120); its count line begins at 218.
    for (const char* long_name : {"Nintendo Entertainment System", "Game Boy Advance"}) {
        auto& name = app_.systems[0].name;
        expectInside(
            long_name, [&](const std::string& text) { name = text; }, [&] { app_.drawHome(); },
            {{60, 120, 273, 218 - 120}, {0, 580, 1280, 60}, kLogo});
    }
}

TEST_F(TextBoxes, VexaCardTitleStaysOnItsCardAndTheSelectedTitleOnItsLine) {
    gamesScreen(GamesView::Vexa);
    // The selected card is 250 x 345 at (515, 148); the title's line is above the details
    // line at 622.
    for (const std::string& title : {kLongTitle, kLongestTitle}) {
        expectInside(
            title, [&](const std::string& text) { firstGame().title = text; },
            [&] { app_.drawGames(); }, {{515, 148, 250, 345}, {0, 570, 1280, 52}});
    }
}

TEST_F(TextBoxes, GridTitleStaysOnItsCard) {
    gamesScreen(GamesView::Grid);
    // Five columns of 190 x 260 from x 93; the selected first card is 206 x 276 at (85, 104).
    for (const std::string& title : {kLongTitle, kLongestTitle}) {
        expectInside(
            title, [&](const std::string& text) { firstGame().title = text; },
            [&] { app_.drawGames(); }, {{85, 104, 206, 276}, kHeaderTitle});
    }
}

TEST_F(TextBoxes, ShelfTitleStaysOnTheOpenSpine) {
    gamesScreen(GamesView::CollectorsShelf);
    app_.shelfScroll = 125 - 640;  // settled on the first spine: 250 x 350 at (515, 198)
    for (const std::string& title : {kLongTitle, kLongestTitle}) {
        expectInside(
            title, [&](const std::string& text) { firstGame().title = text; },
            [&] { app_.drawGames(); }, {{515, 198, 250, 350}, kHeaderTitle});
    }
}

TEST_F(TextBoxes, GameOptionsTitleNoteAndSessionsStayInTheirBoxes) {
    gamesScreen(GamesView::Grid);
    app_.gameOptionsOpen = true;
    const library::System& system = app_.systems[0];
    app_.optionsJournalKey = library::gameKey(system.romFolder, firstGame().file);
    const auto overlay = [&] { app_.drawGameOptions(); };
    // The title's line ends where the first row's highlight begins (y 110).
    for (const std::string& title : {kLongTitle, kLongestTitle}) {
        expectInside(title, [&](const std::string& text) { firstGame().title = text; }, overlay,
                     {{340, 55, 640, 110 - 55}});
    }
    // The note and the sessions stay in the column right of the panel, above the hints.
    std::string note;
    for (int i = 0; i < 30; ++i) note += "Door " + std::to_string(i) + " needs the red key. ";
    expectInside(note, [&](const std::string& text) { app_.optionsNote = text; }, overlay,
                 {{1028, 60, 238, 664 - 60}, kNoteValue});
    const std::vector<std::string> lines = app_.textLines(0, note, 222, 8);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), ui::kEllipsis);
    const std::string device =
        "Living room PC of the whole family, upstairs next to the big television set";
    app_.optionsSessions = {
        {1700000000, 3600, device, ""}, {1690000000, 60, device, ""}, {1680000000, 60, device, ""}};
    expectInside(note, [&](const std::string& text) { app_.optionsNote = text; }, overlay,
                 {{1028, 60, 238, 664 - 60}, kNoteValue});
}

TEST_F(TextBoxes, ToastStaysInsideItsPanel) {
    const std::string message =
        "Couldn't delete " + kLongestTitle + ". Is the file read-only? " + kLongestTitle;
    const int line = 660;
    expectInside(
        message, [&](const std::string& text) { toastAt(app_, text, 0); },
        [&] {
            if (!app_.toastText.empty()) drawToast(app_, line);
        },
        {{40, line - 62, 1200, 46}});
}

}  // namespace
