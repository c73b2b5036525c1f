// The Store screen against a real Store over a catalog file: paging, the buttons, the job
// results the frame loop takes, the automatic update-all, and the list drawn with its badges.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/buttons.h"
#include "platform/platform_names.h"
#include "store/installed_cache.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/screens/store_parts.h"
#include "ui/session/app.h"
#include "ui/session/job_results.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

// Modules m0 .. m<count-1>, each installed into sdmc:/emulators/m<i>/m<i> when asked.
std::string catalog(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string id = "m" + std::to_string(i);
        text += "[" + id + "]\nname=Module " + std::to_string(i) + "\nkind=github\nsource=o/" + id +
                "\ndest=sdmc:/emulators/" + id + "/" + id + platform::kProgramSuffix +
                "\nsystems=System " + std::to_string(i) + "\n";
    }
    return text;
}

FrameInput pressed(uint64_t buttons) {
    FrameInput input;
    input.pressed = buttons;
    return input;
}

FrameInput moved(bool down, bool up) {
    FrameInput input;
    input.directions.down = down;
    input.directions.up = up;
    return input;
}

class StoreScreenTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        setenv("XDG_DATA_HOME", (root() + "/xdg").c_str(), 1);
        store::clearInstalledCache();
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        FoldersTest::TearDown();
    }
    void loadCatalog(App& app, int count) {
        qxtest::writeFile(data() + "/config/quorvex/store-pc.ini", catalog(count));
        ASSERT_TRUE(app.store.load());
        app.screen = Screen::Store;
    }
    void installed(const std::string& id) {
        qxtest::writeFile(data() + "/emulators/" + id + "/" + id + platform::kProgramSuffix,
                          "#!/bin/sh\n");
        store::clearInstalledCache();
    }
    static bool waitFinished(store::Store& store) {
        return qxtest::waitUntil([&store] { return store.finished.load(); });
    }
};

TEST_F(StoreScreenTest, MovesStayInsideTheListAndThePageFollows) {
    struct Case {
        int from;
        FrameInput input;
        int to;
    };
    const Case cases[] = {
        {0, moved(true, false), 1},          {9, moved(true, false), 9},
        {0, moved(false, true), 0},          {5, moved(false, true), 4},
        {3, pressed(platform::kButtonR), 9}, {1, pressed(platform::kButtonR), 9},
        {0, pressed(platform::kButtonR), 8}, {9, pressed(platform::kButtonL), 1},
        {5, pressed(platform::kButtonL), 0}, {42, moved(false, false), 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(movedStoreSelection(c.from, 10, c.input), c.to) << c.from;
    }
    // Row 9 of 10 shows rows 2 to 9; going back above the page makes the row its first.
    int32_t selection = 9, scroll = 0;
    clampStoreView(selection, scroll, 10);
    EXPECT_EQ(scroll, 2);
    selection = 1;
    clampStoreView(selection, scroll, 10);
    EXPECT_EQ(scroll, 1);
    selection = 12;
    clampStoreView(selection, scroll, 4);
    EXPECT_EQ(selection, 3);
    EXPECT_EQ(downloadHost("https://dl.dolphin-emu.org/builds/x.7z"), "dl.dolphin-emu.org");
    EXPECT_EQ(downloadHost("https://host"), "host");
    // Outside input that isn't an https address is shown whole, whatever its length.
    EXPECT_EQ(downloadHost("short"), "short");
}

TEST_F(StoreScreenTest, YTwiceWithinThreeSecondsRemoves) {
    App app;
    loadCatalog(app, 3);
    installed("m1");
    installed("m2");
    app.storeSelection = 1;
    storeInputAt(app, pressed(platform::kButtonY), 1000);
    EXPECT_EQ(app.toastText, "Press Y again to remove Module 1");
    EXPECT_EQ(app.storeRemoveId, "m1");
    storeInputAt(app, pressed(platform::kButtonY), 3999);
    EXPECT_EQ(app.toastText, "Module 1 moved to the Trash");
    EXPECT_EQ(app.storeRemoveId, "");
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/m1"));
    EXPECT_TRUE(qxtest::pathExists(root() + "/xdg/Trash/files/m1/m1"));

    // Too late: asked again. Another module in between starts over for that one.
    app.storeSelection = 2;
    storeInputAt(app, pressed(platform::kButtonY), 5000);
    storeInputAt(app, pressed(platform::kButtonY), 8000);
    EXPECT_EQ(app.toastText, "Press Y again to remove Module 2");
    installed("m0");
    app.storeSelection = 0;
    storeInputAt(app, pressed(platform::kButtonY), 8100);
    app.storeSelection = 2;
    storeInputAt(app, pressed(platform::kButtonY), 8200);
    EXPECT_EQ(app.toastText, "Press Y again to remove Module 2");
    EXPECT_TRUE(qxtest::pathExists(data() + "/emulators/m2/m2" + platform::kProgramSuffix));
    EXPECT_TRUE(qxtest::pathExists(data() + "/emulators/m0/m0" + platform::kProgramSuffix));

    // Y on a module that isn't installed does nothing.
    app.toastText.clear();
    app.storeSelection = 1;
    storeInputAt(app, pressed(platform::kButtonY), 9000);
    EXPECT_EQ(app.toastText, "");
    EXPECT_EQ(app.storeRemoveId, "m2");
}

TEST_F(StoreScreenTest, WhileAJobRunsTheActionsOnlySayToWait) {
    App app;
    loadCatalog(app, 2);
    installed("m0");
    app.store.busy = true;
    for (uint64_t button : {platform::kButtonA, platform::kButtonX, platform::kButtonY}) {
        app.toastText.clear();
        storeInputAt(app, pressed(button), 1000);
        EXPECT_EQ(app.toastText, "Wait for the current download to finish");
    }
    EXPECT_EQ(app.storeRemoveId, "");
    app.store.busy = false;
    // B goes home, and nothing else happens in that frame.
    app.storeSelection = 0;
    FrameInput back = pressed(platform::kButtonB);
    back.directions.down = true;
    storeInputAt(app, back, 1000);
    EXPECT_EQ(app.screen, Screen::Home);
    EXPECT_EQ(app.storeSelection, 0);
}

TEST_F(StoreScreenTest, AFinishedJobReloadsTheCatalogAndSpeaksUnlessQuiet) {
    App app;
    loadCatalog(app, 6);
    app.storeSelection = 5;
    // A refresh that saved a shorter catalog: reloaded, selection kept inside, nothing said.
    qxtest::writeFile(data() + "/config/quorvex/store-pc.ini", catalog(2));
    app.store.catalogChanged = true;
    app.store.quiet = true;
    app.store.finished = true;
    takeStoreResult(app);
    EXPECT_EQ(app.store.modules.size(), 2u);
    EXPECT_EQ(app.storeSelection, 1);
    EXPECT_EQ(app.toastText, "");
    EXPECT_FALSE(app.store.finished.load());
    // A job that isn't quiet shows its message; an empty catalog puts the selection at 0.
    qxtest::writeFile(data() + "/config/quorvex/store-pc.ini", "");
    app.store.setMessage("Module 0 installed");
    app.store.catalogChanged = true;
    app.store.quiet = false;
    app.store.finished = true;
    takeStoreResult(app);
    EXPECT_EQ(app.toastText, "Module 0 installed");
    EXPECT_EQ(app.storeSelection, 0);
    // Taken once.
    app.toastText.clear();
    takeStoreResult(app);
    EXPECT_EQ(app.toastText, "");
}

TEST_F(StoreScreenTest, TheAutomaticUpdateAllRunsOnceThenEverySixHours) {
    App app;
    // Nothing before the first one has run.
    periodicUpdateAll(app, 100 + kUpdateAllEveryMs * 2);
    EXPECT_FALSE(app.store.busy.load() || app.store.finished.load());
    app.autoUpdate = false;
    startFirstUpdateAll(app, 100);
    EXPECT_FALSE(app.autoUpdateStarted);

    app.autoUpdate = true;
    qxtest::writeFile(data() + "/config/quorvex/store-pc.ini", catalog(1));
    const uint32_t first = 0xFFFFFF00u;  // the tick counter wraps in between
    startFirstUpdateAll(app, first);
    EXPECT_TRUE(app.autoUpdateStarted);
    EXPECT_EQ(app.store.modules.size(), 1u);  // read for the job
    ASSERT_TRUE(waitFinished(app.store));
    EXPECT_TRUE(app.store.quiet.load());
    app.store.finished = false;
    startFirstUpdateAll(app, first + 10);
    EXPECT_FALSE(app.store.finished.load() || app.store.busy.load());

    periodicUpdateAll(app, first + kUpdateAllEveryMs);
    EXPECT_FALSE(app.store.finished.load() || app.store.busy.load());
    periodicUpdateAll(app, first + kUpdateAllEveryMs + 1);
    ASSERT_TRUE(waitFinished(app.store));
    EXPECT_EQ(app.lastUpdateAllAt, first + kUpdateAllEveryMs + 1);
    app.store.finished = false;
    // Off again: no more.
    app.autoUpdate = false;
    periodicUpdateAll(app, first + 3 * kUpdateAllEveryMs);
    EXPECT_FALSE(app.store.finished.load() || app.store.busy.load());
}

class StoreDrawTest : public qxtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        savedOptions_ = displayOptions;
        displayOptions.statusBar = false;
        ASSERT_TRUE(app_.applyTheme(builtInTheme()));
        store::clearInstalledCache();
    }
    void TearDown() override {
        displayOptions = savedOptions_;
        DrawTest::TearDown();
    }
    // A badge's colour in the middle of its box, under its label; the colour just outside it.
    uint32_t badge(int row, const char* label) {
        const int w = app_.textWidth(0, label) + 28;
        return screen_.at(700 - w / 2, 149 + 66 * row);
    }
    uint32_t beside(int row) { return screen_.at(706, 149 + 66 * row); }
    // Whether anything is drawn where a "..." goes: centred at x 372, its dots low in the line.
    bool dotsAt(int top) {
        for (int x = 360; x < 385; ++x) {
            for (int y = top + 8; y < top + 26; ++y) {
                if (screen_.lit(x, y)) return true;
            }
        }
        return false;
    }
    static bool near(uint32_t a, uint32_t b) {
        return std::abs(colourRed(a) - colourRed(b)) <= 3 &&
               std::abs(colourGreen(a) - colourGreen(b)) <= 3 &&
               std::abs(colourBlue(a) - colourBlue(b)) <= 3;
    }
    static uint32_t over(uint32_t below, uint32_t colour, float alpha) {
        return blendColour(below, colour | 0xFF000000u, alpha / 255.0f);
    }
    DisplayOptions savedOptions_;
};

TEST(StoreMissingCatalog, SaysWhyTheDownloadedOneIsntThere) {
    EXPECT_EQ(ui::missingCatalogLine(0, ""),
              "Connect to the internet and open the Store again to get the list of emulators.");
    EXPECT_EQ(ui::missingCatalogLine(EROFS, ""),
              "It couldn't be saved: the data folder is read-only.");
    EXPECT_EQ(ui::missingCatalogLine(ENOSPC, ""), "It couldn't be saved: the disk is full.");
    // The last refresh's failure is newer than a write error of the one before.
    EXPECT_EQ(
        ui::missingCatalogLine(ENOSPC, "the server's certificate isn't trusted by cacert.pem"),
        "Couldn't get the list of emulators: the server's certificate isn't trusted by "
        "cacert.pem.");
}

TEST_F(StoreDrawTest, EachRowShowsItsStateAndTheListPages) {
    qxtest::writeFile(data() + "/config/quorvex/store-pc.ini", catalog(10));
    ASSERT_TRUE(app_.store.load());
    // Row 0 has an update, row 1 is installed, the others are to get.
    for (const char* id : {"m0", "m1"}) {
        qxtest::writeFile(data() + "/emulators/" + id + "/" + id + platform::kProgramSuffix,
                          "#!/bin/sh\n");
    }
    app_.store.installed = {{"m0", "v1"}, {"m1", "v1"}};
    app_.store.latest = {{"m0", "v2"}, {"m1", "v1"}};
    app_.storeSelection = 2;
    app_.drawStore();
    const Theme& theme = app_.theme;
    EXPECT_TRUE(near(badge(0, "Update"), theme.accent));
    EXPECT_TRUE(near(badge(1, "Installed"), over(beside(1), theme.accent, 40)));
    EXPECT_TRUE(near(badge(3, "Get"), over(beside(3), theme.text, 25)));
    // The selected row's box reaches past the badges.
    EXPECT_TRUE(near(beside(2), over(beside(3), theme.accent, 50)));
    // The details panel, and no "..." above the first page.
    EXPECT_TRUE(
        near(screen_.at(745, 300), over(0xFF000000u, theme.panel, colourAlpha(theme.panel))));
    EXPECT_FALSE(screen_.lit(372, 100));

    // Row 9 selected: rows 2 to 9 on the page, "..." above only.
    screen_.clear();
    app_.storeSelection = 9;
    app_.drawStore();
    EXPECT_EQ(app_.storeScroll, 2);
    EXPECT_TRUE(dotsAt(92));
    EXPECT_FALSE(dotsAt(622));
    // Now row 7 of the page is module 9's: to get, and selected.
    EXPECT_TRUE(near(beside(7), over(beside(6), theme.accent, 50)));
}

TEST_F(StoreDrawTest, YRemoveIsHintedOnlyForAnInstalledModule) {
    qxtest::writeFile(data() + "/config/quorvex/store-pc.ini", catalog(1));
    ASSERT_TRUE(app_.store.load());
    // The hint strip as drawn: the store's, then the row it should be.
    const auto strip = [&] {
        std::vector<uint32_t> pixels;
        screen_.invalidate();
        for (int y = 660; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) pixels.push_back(screen_.at(x, y));
        }
        screen_.clear();
        return pixels;
    };
    const auto expectHints = [&](const std::vector<ButtonHint>& hints) {
        app_.drawStore();
        const std::vector<uint32_t> drawn = strip();
        app_.drawButtonHints(hints);
        EXPECT_EQ(drawn, strip());
    };
    expectHints({buttonHint(kGlyphX, "Check updates"), buttonHint(kGlyphB, "Back"),
                 buttonHint(kGlyphA, "Install")});
    qxtest::writeFile(data() + "/emulators/m0/m0" + platform::kProgramSuffix, "#!/bin/sh\n");
    store::clearInstalledCache();
    expectHints({buttonHint(kGlyphX, "Check updates"), buttonHint(kGlyphY, "Remove"),
                 buttonHint(kGlyphB, "Back"), buttonHint(kGlyphA, "Reinstall")});
}

TEST_F(StoreDrawTest, AnEmptyCatalogShowsOnlyTheNoticeAndBack) {
    app_.drawStore();
    bool lit = false;
    for (int x = 400; x < 880; x += 2) lit = lit || screen_.lit(x, 330);
    EXPECT_TRUE(lit);
    // No list, no details panel.
    EXPECT_FALSE(screen_.lit(745, 300));
    EXPECT_FALSE(screen_.lit(100, 135));
}

}  // namespace
