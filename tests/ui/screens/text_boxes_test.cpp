// Every view with the longest titles of real shape: each text stays inside the box it belongs
// to. A text's pixels are those that change when only that text is taken away.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "platform/path_mapping.h"
#include "store/installed_cache.h"
#include "tests/ui/software_screen.h"
#include "tools/library_snapshot.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/text_layout.h"
#include "ui/overlays/game_options.h"
#include "ui/overlays/qr_overlay.h"
#include "ui/overlays/settings_rows.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/home_parts.h"
#include "ui/screens/store_parts.h"
#include "ui/session/progress_lines.h"
#include "ui/session/self_update.h"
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
        expectShownInside(
            text, [&](bool shown) { set(shown ? text : std::string()); }, draw, boxes);
    }
    // The same for what `show` turns on and off, named `what` in the messages.
    void expectShownInside(const std::string& what, const std::function<void(bool)>& show,
                           const std::function<void()>& draw, const std::vector<Box>& boxes) {
        show(false);
        const std::vector<uint32_t> without = frame(draw);
        show(true);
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
        EXPECT_GT(changed, 0) << what;
        EXPECT_EQ(outside, 0) << what << ": first at (" << firstX << ", " << firstY << ")";
    }
    // How many pixels inside the box a theme colour draws: those that change when it is left
    // out.
    int colourPixelsIn(uint32_t& colour, const std::function<void()>& draw, const Box& box) {
        const uint32_t drawn = colour;
        colour = withAlpha(drawn, 0);
        const std::vector<uint32_t> without = frame(draw);
        colour = drawn;
        const std::vector<uint32_t> with = frame(draw);
        int changed = 0;
        for (int y = box.y; y < box.y + box.h; ++y) {
            for (int x = box.x; x < box.x + box.w; ++x) {
                changed += with[y * 1280 + x] != without[y * 1280 + x];
            }
        }
        return changed;
    }
    // The texts drawn in one of the theme's colours: shown in it, and left out with its alpha 0.
    void expectColourInside(const std::string& what, uint32_t& colour,
                            const std::function<void()>& draw, const std::vector<Box>& boxes) {
        const uint32_t drawn = colour;
        expectShownInside(
            what, [&](bool shown) { colour = shown ? drawn : withAlpha(drawn, 0); }, draw, boxes);
        colour = drawn;
    }

    // The height of one line of the font: the box of a text that is cut on one line.
    int line(int font) const { return TTF_FontHeight(app_.fonts[font]); }
    library::Game& firstGame() { return app_.systems[0].games[0]; }
    // A toast that the frame shows whatever the clock says: its time runs out long after the
    // test.
    void showToast(const std::string& text) { toastAt(app_, text, SDL_GetTicks() + 3600000); }
    // The Store screen with a page and a half of modules.
    void storeOfTwelve() {
        store::StoreModule module;
        module.id = "gpgx";
        module.kind = "url";
        module.name = "Genesis Plus GX";
        module.systems = "Mega Drive";
        module.dest = "sdmc:/emulators/gpgx/gpgx";
        app_.store.modules = std::vector<store::StoreModule>(12, module);
        app_.screen = Screen::Store;
    }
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

TEST_F(TextBoxes, GridCardsStayBetweenTheHeaderAndTheHintRow) {
    gamesScreen(GamesView::Grid);
    library::System& system = app_.systems[0];
    for (int i = 0; i < 30; ++i) {
        system.games.push_back({"g" + std::to_string(i) + ".bin", "Game " + std::to_string(i), 0});
    }
    // The cards' fill is the system's colour: its pixels are the cards'. Each size in both
    // layouts, with the selection on the first visible row and on the second, whose selected
    // card is the larger one.
    const uint32_t colour = system.colour;
    for (const bool tv : {false, true}) {
        for (const CardSize size : {CardSize::Small, CardSize::Medium, CardSize::Large}) {
            displayOptions.cardSize = size;
            applyCardSize(tv);
            for (const int row : {0, 1, 2}) {
                system.selected = cardMetrics.gridColumns * row + 1;
                app_.gamesGridRow = 0;
                // Settled at the scroll its row asks for, and half way there.
                for (const float part : {1.0f, 0.5f}) {
                    const int pitch = cardMetrics.gridCardHeight + cardMetrics.gridRowGap;
                    const int target = std::max(0, row - 1) * pitch;
                    app_.gamesGridScroll = static_cast<float>(target) * part;
                    app_.animationScale = 0;
                    expectShownInside(
                        "cards of size " + std::to_string(static_cast<int>(size)) +
                            (tv ? " (TV)" : "") + ", row " + std::to_string(row),
                        [&](bool shown) {
                            system.colour = shown ? colour : packedColour(200, 30, 30);
                        },
                        [&] { app_.drawGames(); }, {{0, 95, 1280, 662 - 95}});
                }
            }
        }
    }
    system.colour = colour;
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

TEST_F(TextBoxes, ShelfSystemNameLiesRightOfTheOwnedBadge) {
    gamesScreen(GamesView::CollectorsShelf);
    app_.shelfScroll = 125 - 640;  // settled on the first spine: 250 x 350 at (515, 198)
    library::System& system = app_.systems[0];
    app_.library.entries[library::gameKey(system.romFolder, firstGame().file)].owned = true;
    const std::string name = system.name;
    // The badge is 78 px wide from x 523; the name's line ends 12 px before the spine's edge.
    // The header's label and the details line name the system too.
    expectInside(
        name, [&](const std::string& text) { system.name = text; }, [&] { app_.drawGames(); },
        {{523 + 78, 198, 765 - 12 - 523 - 78, 46}, {0, 0, 1280, 52}, {0, 570, 1280, 40}});
}

TEST_F(TextBoxes, GameOptionsTitleNoteAndSessionsStayInTheirBoxes) {
    gamesScreen(GamesView::Grid);
    app_.gameOptionsOpen = true;
    const library::System& system = app_.systems[0];
    app_.optionsJournalKey = library::gameKey(system.romFolder, firstGame().file);
    const auto overlay = [&] { app_.drawGameOptions(); };
    // The title's line ends where the first row's highlight begins (y 110), and a clear gap
    // before the "Game options" label on its right.
    const int label = 980 - app_.textWidth(0, "Game options");
    for (const std::string& title : {kLongTitle, kLongestTitle}) {
        expectInside(title, [&](const std::string& text) { firstGame().title = text; }, overlay,
                     {{340, 55, label - 16 - 340, 110 - 55}});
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

TEST_F(TextBoxes, ToastIsReadToItsEndInsideItsPanelOverTheHintRow) {
    // Two lines' worth: drawn whole on two lines, inside the panel over the hint row that grows
    // upward from 8 px above the screen's bottom edge; longer still, the second line ends with
    // an ellipsis.
    const std::string twoLines = "Couldn't delete " + kLongestTitle + ". Is the file read-only?";
    const std::string longer = twoLines + " " + kLongestTitle + " " + kLongestTitle;
    const int bottom = 720 - 8;
    const int panelTop = bottom - (2 * app_.lineHeight(0) + 46 - app_.lineHeight(0));
    const auto draw = [&] {
        if (!app_.toastText.empty()) drawFrameToast(app_, 672, 672);
    };
    for (const std::string& message : {twoLines, longer}) {
        app_.clearTextCaches();
        // The panel, and the strip that hides the hints.
        expectInside(message, [&](const std::string& text) { toastAt(app_, text, 0); }, draw,
                     {{40, panelTop, 1200, bottom - panelTop}, {0, 662, 1280, 720 - 662}});
        toastAt(app_, message, 0);
        expectColourInside(message, app_.theme.accent, draw,
                           {{40 + 24, panelTop, 1200 - 48, bottom - panelTop}});
        bool cut = false;
        for (const auto& [key, entry] : app_.textCache) cut = cut || key.ends_with(kEllipsis);
        EXPECT_EQ(cut, message == longer) << message;
    }
}

// A text of one 400 KB word, as a catalog's description, a system's name or a server's message
// may be: each box measures only as much of it as it shows, and the frame is drawn.
TEST_F(TextBoxes, AWordOf400KbIsMeasuredOnlyAsFarAsItsBoxShows) {
    std::string word;
    while (word.size() < 400 * 1024) word += "Quorvex";
    const auto longestMeasured = [&] {
        size_t longest = 0;
        for (const auto& [key, width] : app_.widthCache)
            longest = std::max(longest, key.second.size());
        return longest;
    };
    app_.systems[0].name = word;
    showToast(word);
    app_.drawHome();
    drawFrameToast(app_, 672, 672);
    storeOfTwelve();
    app_.store.modules[0].desc = word;
    app_.drawStore();
    drawFrameToast(app_, 672, 672);
    EXPECT_LT(longestMeasured(), 1000u);
    const std::vector<std::string>& lines = app_.textLines(0, word, 452, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(drewLine(lines[0])) << lines[0];
    EXPECT_TRUE(lines[3].ends_with(kEllipsis)) << lines[3];
}

TEST_F(TextBoxes, StoreToastLiesBelowTheStoresPanels) {
    storeOfTwelve();
    // The last page, with no "..." under the list.
    app_.storeSelection = 11;
    const std::string message =
        "Couldn't install Genesis Plus GX: " + kLongestTitle + " " + kLongestTitle;
    // The rows' column and the details panel end at 632; the toast and its strip lie below.
    const auto store = [&] {
        app_.drawStore();
        if (!app_.toastText.empty()) drawFrameToast(app_, 672, 672);
    };
    expectInside(message, [&](const std::string& text) { toastAt(app_, text, 0); }, store,
                 {{0, 632, 1280, 720 - 632}});
    // With a progress line above the hint row the toast lies below it, on one line.
    app_.toastText.clear();
    expectInside(
        message, [&](const std::string& text) { toastAt(app_, text, 0); },
        [&] {
            app_.drawStore();
            if (!app_.toastText.empty()) drawFrameToast(app_, 616, 672);
        },
        {{0, 662, 1280, 720 - 662}});
}

TEST_F(TextBoxes, StoreListEndsAboveAnInstallsProgressLine) {
    storeOfTwelve();
    // An install runs: its line stands above the hint row, its panel from y 616.
    app_.store.busy.store(true);
    const auto store = [&] {
        app_.drawStore();
        drawProgressLines(app_);
    };
    // Every dimmed text but the hints, the rows' systems lines and the "..." under them too,
    // ends above it, with the selection on the page's last row or its first.
    for (const int selection : {7, 0}) {
        app_.storeSelection = selection;
        app_.storeScroll = 0;
        expectColourInside("dimmed texts", app_.theme.textDim, store,
                           {{0, 0, 1280, 616}, {0, 662, 1280, 720 - 662}});
    }
    app_.store.busy.store(false);
}

TEST_F(TextBoxes, StoreToastOverTheHintsLeavesTheListsMoreLineInSight) {
    storeOfTwelve();
    showToast("Couldn't install Genesis Plus GX: " + kLongestTitle + " " + kLongestTitle);
    const auto store = [&] {
        app_.drawStore();
        drawFrameToast(app_, 672, 672);
    };
    // The toast's two lines end 8 px above the screen's bottom edge. Every dimmed text lies
    // above it, and the "..." that says more rows follow lies in the column's middle between
    // the rows and the toast; the selection on the page's last row keeps its row, so the page
    // shown starts one lower, with a "..." above it too. The page itself stays.
    const int toastTop = 720 - 8 - (line(0) + 46);
    const Box moreBelow{340, 540, 64, toastTop - 540};
    const Box moreAbove{340, 92, 64, line(0)};
    for (const int selection : {0, 7}) {
        app_.storeSelection = selection;
        app_.storeScroll = 0;
        expectColourInside("dimmed texts", app_.theme.textDim, store, {{0, 0, 1280, toastTop}});
        EXPECT_GT(colourPixelsIn(app_.theme.textDim, store, moreBelow), 0) << selection;
        EXPECT_EQ(colourPixelsIn(app_.theme.textDim, store, moreAbove) > 0, selection == 7)
            << selection;
        EXPECT_EQ(app_.storeScroll, 0);
    }
}

TEST_F(TextBoxes, ToastOverAPanelKeepsOffItsEdgesAndItsRows) {
    // The toast's panel and text, one line and two, lie in the room each panel leaves them
    // above the frame's bottom line.
    const auto settings = [&] { openSettings(app_, 0); };
    const auto gameOptions = [&] {
        app_.settingsOpen = false;
        gamesScreen(GamesView::Grid);
        app_.gameOptionsOpen = true;
        app_.gameOptionsRow = kOptionsClose;
    };
    // The summary's band of the game options, between the last row's highlight (Close,
    // selected) and the panel's bottom edge.
    const Box summaryBand{260, 615, 760, 695 - 615};
    struct Panel {
        const char* name;
        std::function<void()> open;
        int line;
        std::vector<Box> room;
    };
    const Panel panels[] = {
        // Below the panel's bottom edge, over the hint row.
        {"settings", settings, 672, {{0, 636, 1280, 720 - 636}}},
        // Inside the panel, 16 px above the progress line.
        {"settings above a progress line", settings, 616, {{60, 36, 1160, 600 - 36}}},
        // The toast takes the summary's place while it shows.
        {"game options", gameOptions, 672, {summaryBand}},
    };
    for (const Panel& panel : panels) {
        panel.open();
        const auto draw = [&] {
            app_.gameOptionsOpen ? app_.drawGameOptions() : app_.drawSettings();
            if (!app_.toastText.empty()) drawFrameToast(app_, panel.line, 672);
        };
        for (const std::string& message :
             {std::string("Note saved"),
              "Couldn't delete " + kLongestTitle + ". Is the file read-only?"}) {
            app_.clearTextCaches();
            expectShownInside(
                std::string(panel.name) + ": " + message,
                [&](bool shown) { showToast(shown ? message : std::string()); }, draw, panel.room);
        }
        // Nothing dimmed is left under the toast on the summary's line (304 to 976).
        if (app_.gameOptionsOpen && panel.line == 672) {
            EXPECT_EQ(colourPixelsIn(app_.theme.textDim, draw, {304, 615, 976 - 304, 695 - 615}), 0)
                << panel.name;
        }
    }
    app_.gameOptionsOpen = false;
}

TEST_F(TextBoxes, StoreRowsEndBeforeTheirBadgeAndDetailsBeforeTheNextLine) {
    store::StoreModule module;
    module.id = "gpgx-wide";
    module.kind = "url";
    module.dest = "sdmc:/emulators/gpgx-wide/genesis_plus_gx_wide";
    app_.store.modules = {module};
    app_.screen = Screen::Store;
    qxtest::writeFile(data() + "/emulators/gpgx-wide/genesis_plus_gx_wide", "#!/bin/sh\n");
    store::clearInstalledCache();
    store::StoreModule& shown = app_.store.modules[0];
    const auto store = [&] { app_.drawStore(); };

    // The selected first row: its texts end 12 px before the "Installed" badge.
    const int badge = 700 - (app_.textWidth(0, "Installed") + 28);
    const std::string name =
        "Genesis Plus GX Wide (Mega Drive, Master System, Game Gear, SG-1000, Sega CD, Pico)";
    const std::string systems =
        "Mega Drive, Genesis, Master System, Game Gear, SG-1000, Mega-CD, Sega CD, Pico, SC-3000";
    expectInside(name, [&](const std::string& text) { shown.name = text; }, store,
                 {{52, 108, badge - 12 - 52, line(1)}, {768, 126, 452, 184 - 126}, kHeaderTitle});
    expectInside(systems, [&](const std::string& text) { shown.systems = text; }, store,
                 {{52, 140, badge - 12 - 52, line(0)}, {768, 184, 452, 228 - 184}});

    // Each text of the details ends where the next begins.
    std::string description;
    for (int i = 0; i < 6; ++i) {
        description +=
            "An enhanced port of Genesis Plus with a wide-screen mode, CD audio from "
            "its own tracks and save states. ";
    }
    expectInside(description, [&](const std::string& text) { shown.desc = text; }, store,
                 {{768, 228, 452, 394 - 228}});
    expectInside("https://downloads.retro-community-mirror.example.org/builds/linux/gpgx.zip",
                 [&](const std::string& text) { shown.source = text; }, store,
                 {{768, 394, 452, 430 - 394}});
    expectInside("GNU General Public License v3.0 or later, with the non-commercial clause of MAME",
                 [&](const std::string& text) { shown.license = text; }, store,
                 {{768, 430, 452, 466 - 430}});
    const std::string deep =
        "sdmc:/emulators/Genesis Plus GX Wide Screen Builds/linux-x86_64/nightly/2024-05-01/"
        "genesis_plus_gx_wide_libretro_with_cd_audio_and_msu_md_support";
    qxtest::writeFile(data() + deep.substr(5), "#!/bin/sh\n");
    // The data folder named from the working folder: the line shows where the two paths part
    // whatever the length of the temporary folder's path (which would fill it otherwise).
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(root());
    platform::platformSetFoldersForTest(app(), "data");
    store::clearInstalledCache();
    // Both paths installed, so the badge and the hints stay.
    expectInside(deep,
                 [&](const std::string& text) { shown.dest = text.empty() ? module.dest : text; },
                 store, {{768, 466, 452, 544 - 466}});
    std::filesystem::current_path(workingFolder);
    platform::platformSetFoldersForTest(app(), data());
    const std::string version =
        "v1.7.4-nightly-2024-05-01-g0123456789abcdef0123456789abcdef01234567"
        "89abcdef0123456789abcdef0123456789abcdef";
    expectInside(version,
                 [&](const std::string& text) {
                     if (text.empty())
                         app_.store.installed.erase(shown.id);
                     else
                         app_.store.installed[shown.id] = text;
                 },
                 store, {{768, 544, 452, 624 - 544}});
}

TEST_F(TextBoxes, LibraryCheckLinesEndBeforeThePanelsEdgeAndItsTextsAboveTheNext) {
    app_.libraryCheckOpen = true;
    // One missing game: its line after the badge, ending where the page count does (1096).
    const auto missing = [&](const std::string& title) {
        tools::SnapRecord row;
        row.system = "Nintendo - Super Nintendo Entertainment System";
        row.path = "sdmc:/roms/snes/" + (title.empty() ? std::string("A") : title) + ".sfc";
        row.hasCrc = true;
        ASSERT_TRUE(tools::LibrarySnapshot::save(platform::kLibrarySnapshotFile, {row}));
        app_.librarySnapshot.start({});
        app_.librarySnapshot.join();
    };
    const auto panel = [&] { app_.drawLibraryCheck(); };
    expectInside("WWF WRESTLEMANIA - THE ARCADE GAME (USA, EUROPE) (REV A)", missing, panel,
                 {{320, 228, 1096 - 320, 42}});
    // The summary above the first line and the footnote above the panel's bottom edge.
    expectColourInside(
        "the summary and the footnote", app_.theme.textDim, panel,
        {{184, 162, 912, 228 - 162}, {184, 560, 912, 630 - 560}, {0, 660, 1280, 60}});
}

TEST_F(TextBoxes, RenamePreviewNamesStayOnTheirRows) {
    app_.renamePreviewOpen = true;
    const std::string from =
        "blazing_adventure_rise_of_the_machines_the_complete_collectors_edition_remastered_"
        "japan_asia_en_ja_fr_de_es_it_nl_pt_sv_rev_2_[!].sfc";
    app_.renameRows = {{"sdmc:/roms/snes", from, kLongestTitle + ".sfc", true},
                       {"sdmc:/roms/snes", "b.sfc", "Beta (Europe).sfc", false}};
    tools::FixRename& row = app_.renameRows[0];
    const auto preview = [&] { app_.drawRenamePreview(); };
    // The first row from y 150 to the second at 204: the old name left of the arrow, the new
    // one right of it.
    expectInside(from, [&](const std::string& text) { row.from = text; }, preview,
                 {{134, 150, 480, 54}});
    expectInside(kLongestTitle + ".sfc", [&](const std::string& text) { row.to = text; }, preview,
                 {{664, 150, 480, 54}});
    // Old names too long for their rows that differ only in their region: each row still
    // shows its own, at the end of its last line.
    const std::string stem =
        "blazing_adventure_rise_of_the_machines_the_complete_collectors_edition_"
        "remastered_with_every_bonus_disc_and_the_soundtrack_";
    const char* const regions[] = {"(Germany).sfc", "(Japan).sfc", "(USA).sfc"};
    app_.renameRows.clear();
    for (const char* region : regions) {
        app_.renameRows.push_back({"sdmc:/roms/snes", stem + region, kLongTitle + ".sfc", false});
    }
    app_.clearTextCaches();
    preview();
    for (const char* region : regions) {
        bool shown = false;
        for (const auto& [key, entry] : app_.textCache) {
            shown = shown || (key.ends_with(region) && key.find(kEllipsis) != std::string::npos);
        }
        EXPECT_TRUE(shown) << region;
    }
}

// A data folder of real length: a long user name and the Documents folder.
const std::string kLongDataFolder =
    "/home/alexandra-konstantinopoulou-papadimitriou/Documents/Quorvex";

TEST_F(TextBoxes, EmptyScreensKeepTheirPathsOnTheScreen) {
    platform::platformSetFoldersForTest(app(), kLongDataFolder);
    app_.systems.clear();
    rebuildShelf(app_);
    expectColourInside("No systems found", app_.theme.text, [&] { app_.drawHome(); },
                       {{40, 360, 1200, line(1)}, kLogo});

    library::System system;
    system.name = "Nintendo - Super Nintendo Entertainment System";
    system.romFolder = "sdmc:/roms/Nintendo - Super Nintendo Entertainment System (Combined)";
    app_.systems = {system};
    app_.showAll = true;
    rebuildShelf(app_);
    gamesScreen(GamesView::Grid);
    const auto games = [&] { app_.drawGames(); };
    // The header's title line, then each line centred between the screen's margins.
    expectColourInside("Put games in", app_.theme.text, games,
                       {kHeaderTitle, {40, 330, 1200, 375 - 330}});
    expectColourInside("Box art goes in", app_.theme.textDim, games,
                       {{50, 18, 930, line(0)},
                        {40, 375, 1200, 440 - 375},
                        {40, 440, 1200, line(0)},
                        {0, 660, 1280, 60}});
}

TEST_F(TextBoxes, RestartMessageStaysAboveRestarting) {
    std::string message;
    const std::string updated =
        "Updated to Quorvex 2.4.0-beta.3+build.20240501.linux-x86_64.debian-12.nightly-channel"
        ".signed-release";
    expectInside(
        updated, [&](const std::string& text) { message = text; },
        [&] { drawRestartScreen(app_, message); }, {{100, 320, 1080, 400 - 320}});
}

TEST_F(TextBoxes, QrPanelTextsAreWholeAndEachEndsBeforeTheNextInsideThePanel) {
    // Every mode of the overlay with the shipped fonts: each text is drawn whole (no line cut
    // with an ellipsis), inside the box its panel gives it; the boxes follow one another down
    // the panel and none leaves it. A text's pixels are those that go when its colour does.
    struct Mode {
        const char* name;
        std::function<std::vector<PanelTextBox>()> draw;
    };
    const Box panel{190, 110, 900, 480};
    const Box hints{0, 660, 1280, 60};
    const std::string page = "https://quorvex.app/pair/7QK2MXJ4W9";
    const auto account = [&](bool linking, bool prompt, const std::string& link) {
        return [=, this] {
            app_.account.linkMode = linking;
            app_.accountPromptOpen = prompt;
            return drawAccountPanel(app_, link, link.empty() ? "" : "K7MQ2X");
        };
    };
    const Mode modes[] = {
        {"signing in", account(false, false, page)},
        {"the first-run sign-in", account(false, true, page)},
        {"the first-run sign-in before its code", account(false, true, "")},
        {"adding a sign-in", account(true, false, page)},
        {"Google's code",
         [&] { return drawCloudPanel(app_, page, "WDJB-MJHT", "www.google.com/device"); }},
        {"Google's code on its way", [&] { return drawCloudPanel(app_, "", "", ""); }},
        {"Dropbox's page",
         [&] { return drawCloudPanel(app_, "https://www.dropbox.com/oauth2/authorize", "", ""); }},
        {"the first sync",
         [&] {
             app_.cloud.waiting = false;
             app_.cloud.busy = true;
             return drawCloudPanel(app_, "https://www.dropbox.com/oauth2/authorize", "", "");
         }},
        {"the guides", [&] { return drawGuidesPanel(app_); }},
        {"the support page", [&] { return drawSupportPanel(app_); }},
    };
    for (const Mode& mode : modes) {
        app_.account.waiting = true;
        app_.cloud.waiting = true;
        app_.clearTextCaches();
        screen_.clear();
        const std::vector<PanelTextBox> boxes = mode.draw();
        for (const auto& [key, entry] : app_.textCache) {
            EXPECT_FALSE(key.ends_with(kEllipsis)) << mode.name << ": " << key;
        }
        ASSERT_GE(boxes.size(), 3u) << mode.name;
        std::vector<Box> text, dim = {hints}, accent;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const PanelTextBox& box = boxes[i];
            EXPECT_TRUE(box.x >= panel.x && box.x + box.width <= panel.x + panel.w &&
                        box.y >= panel.y && box.y + box.height <= panel.y + panel.h)
                << mode.name << ": box " << i << " at (" << box.x << ", " << box.y << ")";
            if (i > 0) {
                EXPECT_GE(box.y, boxes[i - 1].y + boxes[i - 1].height) << mode.name << ": " << i;
            }
            const Box drawn{box.x, box.y, box.width, box.height};
            (box.colour == app_.theme.text     ? text
             : box.colour == app_.theme.accent ? accent
                                               : dim)
                .push_back(drawn);
        }
        const auto draw = [&] { mode.draw(); };
        expectColourInside(std::string(mode.name) + ", text", app_.theme.text, draw, text);
        expectColourInside(std::string(mode.name) + ", dim", app_.theme.textDim, draw, dim);
        if (!accent.empty()) {
            expectColourInside(std::string(mode.name) + ", accent", app_.theme.accent, draw,
                               accent);
        }
    }
    app_.account.waiting = false;
    app_.cloud.waiting = false;
    app_.cloud.busy = false;
    app_.accountPromptOpen = false;
}

TEST_F(TextBoxes, SettingsTextsStayInTheirColumnsAndRows) {
    openSettings(app_, 0);
    app_.fontName = "My-Very_Long-Font-Name-" + kLongestTitle + ".ttf";
    app_.theme.author = kLongestTitle + " and " + kLongestTitle;
    const auto overlay = [&] { app_.drawSettings(); };
    const Box hints{0, 660, 1280, 60};
    const Box sparkle{90, 68, 28, 28};
    // Each row's value lies between its label and the values' right edge (1174), on its line.
    const auto valueBox = [&](int line) {
        const SettingsRow row = visibleSettingsItems(app_, 0)[static_cast<size_t>(line)];
        const int labelEnd = 406 + app_.textWidth(1, settingsLabel(app_, row));
        return Box{labelEnd, 136 + 62 * line, 1174 - labelEnd, this->line(1)};
    };
    // The titles: "Settings", the page's title, which ends before the counter, and the current
    // page's entry.
    const std::vector<Box> titles = {{126, 58, 346 - 126, line(2)},
                                     {392, 58, 1000 - 392, line(2)},
                                     {102, 128 + 8, 240, line(1)}};
    for (const SettingsRow selected : {SettingsRow::Theme, SettingsRow::Font}) {
        app_.settingsRow = selected;
        const int selectedLine = selected == SettingsRow::Theme ? 0 : 2;
        // The other pages' titles, the version line, the values of the other rows, the counter,
        // the help under its line and above the panel's bottom edge.
        std::vector<Box> dim = {
            {92, 584 - app_.lineHeight(0), 346 - 92, app_.lineHeight(0) + line(0)},
            {1000, 76, 174, line(0)},
            {400, 510, 780, 636 - 510},
            hints};
        for (int page = 1; page < kSettingsPageCount; ++page)
            dim.push_back({102, 128 + 56 * page + 8, 240, line(1)});
        for (int line = 0; line < 6; ++line) {
            if (line != selectedLine) dim.push_back(valueBox(line));
        }
        expectColourInside("dim texts", app_.theme.textDim, overlay, dim);
        expectColourInside("the selected value", app_.theme.accent, overlay,
                           {valueBox(selectedLine), sparkle});
        // The selected row's label, which ends before its value.
        std::vector<Box> text = titles;
        text.push_back({406, 136 + 62 * selectedLine, valueBox(selectedLine).x - 406, line(1)});
        expectColourInside("titles and the selected label", app_.theme.text, overlay, text);
    }
    const std::vector<std::string> help =
        app_.textLines(0, settingsHelp(app_, SettingsRow::Theme), 780, app_.linesIn(0, 116));
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back().substr(help.back().size() - 3), ui::kEllipsis);
    app_.settingsOpen = false;
}

}  // namespace
