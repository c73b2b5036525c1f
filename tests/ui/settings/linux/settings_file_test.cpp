/*
 * Checks how settings.ini is read into the program's settings and written back, using a real file
 * in a test folder. Most tests write a text or set fields, call loadSettings or saveSettings, and
 * compare the fields or the exact bytes. The settings are split between an App and the global
 * displayOptions, so a new App alone isn't a fresh start: the global has to be reset as well. The
 * theme list must be filled before a load, which turns a theme id into an index of it. The last
 * test covers the cached RetroAchievements user, which comes from a file of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/test_folders.h"
#include "ui/media/theme.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"
#include "ui/settings/retro_achievements_user.h"

namespace {

using namespace ui;

// An id is enough here: the theme line of the file holds nothing else of a theme.
Theme namedTheme(const std::string& id) {
    Theme theme;
    theme.id = id;
    return theme;
}

class SettingsFileTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        // This global outlives each test, so it is reset before and after; otherwise the values of
        // one test would be the starting values of the next.
        displayOptions = DisplayOptions{};
        // The tests use these indexes: 0 is the built-in theme with its empty id, 1 is neon, 2 is
        // Neon and 3 is dusk. Two ids differ only in case, which shows whether the match heeds
        // case.
        app.themes = {builtInTheme(), namedTheme("neon"), namedTheme("Neon"), namedTheme("dusk")};
    }
    void TearDown() override {
        displayOptions = DisplayOptions{};
        FoldersTest::TearDown();
    }
    // loadSettings and saveSettings take no path. They reach this same file through the folders
    // that FoldersTest has set up.
    std::string settingsFile() const { return data() + "/config/quorvex/settings.ini"; }
    // Replaces the whole file but loads into the same App, so a setting that a load leaves alone
    // without its line still has the value from before.
    void load(const std::string& text) {
        qxtest::writeFile(settingsFile(), text);
        app.loadSettings();
    }

    App app;
};

// What a save writes for untouched settings, byte for byte, so the order of the lines counts.
// Booleans are words, most choices are numbers, and the text colour is a name. The theme line ends
// after "= " because the built-in theme's id is empty.
const char* const kDefaultFile =
    "theme = \n"
    "show_all = false\n"
    "sounds = true\n"
    "music = true\n"
    "layout = 0\n"
    "media = true\n"
    "shelf = false\n"
    "store_catalog = https://quorvex.app/store-pc.ini\n"
    "auto_update = true\n"
    "auto_boxart = true\n"
    "skip_bios = true\n"
    "text_color = Theme\n"
    "font = \n"
    "crash_reports = true\n"
    "usage_stats = false\n"
    "crash_notice = false\n"
    "view = 0\n"
    "card_size = 1\n"
    "animations = 0\n"
    "background_art = true\n"
    "vexa_line = true\n"
    "status_bar = true\n"
    "home_layout = 0\n"
    "game_details = 0\n"
    "home_animation = 0\n"
    "perf_overlay = false\n"
    "account_ask_at = 0\n"
    "account_ask = yes\n";

TEST_F(SettingsFileTest, MissingOrEmptyFileGivesDefaultsAndKeepsWhatOnlyAFileLineChanges) {
    // A missing file and an empty one must give the same result, so a load may not return early
    // with the old values when there is nothing to open.
    for (bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "empty file" : "no file");
        App loaded;
        loaded.themes = app.themes;
        // The fields are moved away from their defaults first. A default found after the load was
        // therefore put there by the load and not by the constructor.
        loaded.themeIndex = 3;
        loaded.textColour = 4;
        loaded.showAll = loaded.crashNotice = loaded.usageStats = true;
        loaded.audio.soundsOn = loaded.audio.musicOn = loaded.media = loaded.autoUpdate = false;
        loaded.autoBoxArt = loaded.skipBios = loaded.crashReports = false;
        loaded.screenSize = ScreenSize::Tv;
        loaded.gamesView = GamesView::Grid;
        loaded.accountAskAt = 77;
        loaded.accountAskNever = true;
        loaded.fontName = "x.ttf";
        // Filled by position: the three false values are the background art, the Vexa line and the
        // status bar, and the last true is the performance overlay. A new field in the middle of
        // DisplayOptions would shift the values after it.
        displayOptions = {
            CardSize::Large,     Animations::Calm,          false, false, false, HomeLayout::Grid,
            GameDetails::Hidden, HomeAnimation::BarrelRoll, true};
        if (fileExists) qxtest::writeFile(settingsFile(), "");
        loaded.loadSettings();

        EXPECT_TRUE(loaded.audio.soundsOn && loaded.audio.musicOn && loaded.media);
        EXPECT_TRUE(loaded.autoBoxArt && loaded.skipBios && loaded.crashReports);
        EXPECT_TRUE(loaded.autoUpdate);
        EXPECT_TRUE(displayOptions.backgroundArt && displayOptions.vexaLine &&
                    displayOptions.statusBar);
        EXPECT_FALSE(loaded.showAll || loaded.crashNotice || loaded.usageStats ||
                     displayOptions.perfOverlay);
        EXPECT_EQ(loaded.screenSize, ScreenSize::Automatic);
        EXPECT_EQ(loaded.gamesView, GamesView::Vexa);
        EXPECT_EQ(loaded.accountAskAt, 0);
        EXPECT_FALSE(loaded.accountAskNever);
        EXPECT_EQ(loaded.fontName, "");
        EXPECT_EQ(loaded.themeIndex, 0);  // the built-in theme's id is empty
        // Kept: these change only through a line of their own.
        EXPECT_EQ(loaded.textColour, 4);
        EXPECT_EQ(displayOptions.cardSize, CardSize::Large);
        EXPECT_EQ(displayOptions.animations, Animations::Calm);
        EXPECT_EQ(displayOptions.homeLayout, HomeLayout::Grid);
        EXPECT_EQ(displayOptions.gameDetails, GameDetails::Hidden);
        EXPECT_EQ(displayOptions.homeAnimation, HomeAnimation::BarrelRoll);
    }
}

TEST_F(SettingsFileTest, SaveWritesTheTwentyEightLinesInTheirOrder) {
    // The fixture's App is untouched so far, so this first save gives the defaults.
    app.saveSettings();
    EXPECT_EQ(qxtest::readFile(settingsFile()), kDefaultFile);

    app.themeIndex = 3;
    app.showAll = true;
    app.audio.soundsOn = false;
    app.audio.musicOn = false;
    // Choices are saved as their number: Tv is 2, so the line reads "layout = 2".
    app.screenSize = ScreenSize::Tv;
    app.media = false;
    // The games view goes into two lines, "view = 2" and "shelf = true". Another view gives "shelf
    // = false".
    app.gamesView = GamesView::CollectorsShelf;
    app.storeCatalog = "https://example.test/store-pc.ini";
    app.autoUpdate = app.autoBoxArt = app.skipBios = app.crashReports = false;
    // Saved by name and not by index: 7 becomes "Neon pink".
    app.textColour = 7;
    app.fontName = "Mono.ttf";
    app.usageStats = app.crashNotice = true;
    displayOptions = {
        CardSize::Small,       Animations::Off,           false, false, false, HomeLayout::Grid,
        GameDetails::AtTheTop, HomeAnimation::BarrelRoll, true};
    // The smallest int, written as a difference because 2147483648 doesn't fit an int and so can't
    // simply be negated as one. It must be saved with its sign and all its digits.
    app.accountAskAt = -2147483647 - 1;
    app.accountAskNever = true;
    app.saveSettings();
    EXPECT_EQ(qxtest::readFile(settingsFile()),
              "theme = dusk\n"
              "show_all = true\n"
              "sounds = false\n"
              "music = false\n"
              "layout = 2\n"
              "media = false\n"
              "shelf = true\n"
              "store_catalog = https://example.test/store-pc.ini\n"
              "auto_update = false\n"
              "auto_boxart = false\n"
              "skip_bios = false\n"
              "text_color = Neon pink\n"
              "font = Mono.ttf\n"
              "crash_reports = false\n"
              "usage_stats = true\n"
              "crash_notice = true\n"
              "view = 2\n"
              "card_size = 0\n"
              "animations = 2\n"
              "background_art = false\n"
              "vexa_line = false\n"
              "status_bar = false\n"
              "home_layout = 1\n"
              "game_details = 1\n"
              "home_animation = 2\n"
              "perf_overlay = true\n"
              "account_ask_at = -2147483648\n"
              "account_ask = never\n");
}

TEST_F(SettingsFileTest, RoundTripKeepsEveryValue) {
    app.themeIndex = 1;
    app.showAll = true;
    app.audio.soundsOn = false;
    app.screenSize = ScreenSize::Handheld;
    app.gamesView = GamesView::Grid;
    // The index goes out as a colour name and must come back from that name as the same 9.
    app.textColour = 9;
    app.fontName = "switch";
    app.crashReports = false;
    app.usageStats = true;
    app.accountAskAt = 1700000000;
    displayOptions = {
        CardSize::Large,     Animations::Calm,      false, true, false, HomeLayout::Grid,
        GameDetails::Hidden, HomeAnimation::Spiral, true};
    app.saveSettings();
    const std::string written = qxtest::readFile(settingsFile());

    // The expected values are copied and the global is reset before the load. Without the reset
    // the comparisons below would pass even if the load read nothing.
    const DisplayOptions saved = displayOptions;
    displayOptions = DisplayOptions{};
    App loaded;
    // Needed before the load: with an empty list the saved id "neon" would have no index to turn
    // into. It must give 1, not the 2 of "Neon".
    loaded.themes = app.themes;
    loaded.loadSettings();
    EXPECT_EQ(loaded.themeIndex, 1);
    EXPECT_TRUE(loaded.showAll);
    EXPECT_FALSE(loaded.audio.soundsOn);
    EXPECT_EQ(loaded.screenSize, ScreenSize::Handheld);
    EXPECT_EQ(loaded.gamesView, GamesView::Grid);
    EXPECT_EQ(loaded.textColour, 9);
    EXPECT_EQ(loaded.fontName, "switch");
    EXPECT_FALSE(loaded.crashReports);
    EXPECT_TRUE(loaded.usageStats);
    EXPECT_EQ(loaded.accountAskAt, 1700000000);
    EXPECT_EQ(displayOptions.cardSize, saved.cardSize);
    EXPECT_EQ(displayOptions.animations, saved.animations);
    EXPECT_EQ(displayOptions.vexaLine, saved.vexaLine);
    EXPECT_EQ(displayOptions.homeAnimation, saved.homeAnimation);
    EXPECT_EQ(displayOptions.perfOverlay, saved.perfOverlay);
    // Saving once more compares the settings that have no check of their own above, such as the
    // home layout and the game details, through their lines.
    loaded.saveSettings();
    EXPECT_EQ(qxtest::readFile(settingsFile()), written);
}

struct ValueCase {
    const char* line;
    // Booleans, choices and indexes are all turned into an int, so one table can hold them. The
    // readers of displayOptions ignore the App they are given, since that struct is global.
    std::function<int(const App&)> value;
    int expected;
};

TEST_F(SettingsFileTest, NumbersAreClampedAndBooleansReadInAnyCase) {
    const auto sounds = [](const App& a) { return int(a.audio.soundsOn); };
    const auto layout = [](const App& a) { return static_cast<int>(a.screenSize); };
    // A number is read from its leading digits and then held to its range: "1x" gives 1, "abc"
    // gives 0, and 99999999999, too large for an int, gives the highest layout, 2. A boolean
    // leaves its default only for the opposite word, in any case: "sounds = no" stays on,
    // "show_all = yes" stays off.
    const ValueCase cases[] = {
        {"layout = 7", layout, 2},
        {"layout = -1", layout, 0},
        {"layout = 1x", layout, 1},
        {"layout = abc", layout, 0},
        {"layout = 99999999999", layout, 2},
        {"card_size = -3", [](const App&) { return static_cast<int>(displayOptions.cardSize); }, 0},
        {"card_size = 9", [](const App&) { return static_cast<int>(displayOptions.cardSize); }, 2},
        {"animations = 2", [](const App&) { return static_cast<int>(displayOptions.animations); },
         2},
        {"home_layout = 5", [](const App&) { return static_cast<int>(displayOptions.homeLayout); },
         1},
        {"home_layout = -2", [](const App&) { return static_cast<int>(displayOptions.homeLayout); },
         0},
        {"game_details = 3",
         [](const App&) { return static_cast<int>(displayOptions.gameDetails); }, 2},
        {"home_animation = -1",
         [](const App&) { return static_cast<int>(displayOptions.homeAnimation); }, 0},
        {"view = 9", [](const App& a) { return static_cast<int>(a.gamesView); }, 2},
        {"account_ask_at = -123", [](const App& a) { return a.accountAskAt; }, -123},
        {"sounds = FALSE", sounds, 0},
        {"sounds = False", sounds, 0},
        {"sounds = no", sounds, 1},
        {"sounds = 0", sounds, 1},
        {"music = fAlSe", [](const App& a) { return int(a.audio.musicOn); }, 0},
        {"show_all = TRUE", [](const App& a) { return int(a.showAll); }, 1},
        {"show_all = yes", [](const App& a) { return int(a.showAll); }, 0},
        {"usage_stats = True", [](const App& a) { return int(a.usageStats); }, 1},
        {"crash_notice = TRUE", [](const App& a) { return int(a.crashNotice); }, 1},
        {"perf_overlay = tRUE", [](const App&) { return int(displayOptions.perfOverlay); }, 1},
        {"background_art = FALSE", [](const App&) { return int(displayOptions.backgroundArt); }, 0},
        {"auto_update = FALSE", [](const App& a) { return int(a.autoUpdate); }, 0},
        {"account_ask = never", [](const App& a) { return int(a.accountAskNever); }, 1},
        {"account_ask = yes", [](const App& a) { return int(a.accountAskNever); }, 0},
        {"text_color = Gold", [](const App& a) { return a.textColour; }, 6},
        {"text_color = gold", [](const App& a) { return a.textColour; }, 3},
        {"theme = dusk", [](const App& a) { return a.themeIndex; }, 3},
        {"theme = NEON", [](const App& a) { return a.themeIndex; }, 2},  // unchanged
        {"theme = Neon", [](const App& a) { return a.themeIndex; }, 2},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The cases share one App and one global, so what a load may keep is set again for each
        // case.
        displayOptions = DisplayOptions{};
        // Starting values that differ from the defaults make "unchanged" visible. Colour names
        // heed case, so "gold" leaves 3 while "Gold" gives 6; "NEON" matches neither neon nor Neon
        // and leaves 2.
        app.textColour = 3;
        app.themeIndex = 2;
        load(std::string(c.line) + "\n");
        EXPECT_EQ(c.value(app), c.expected);
    }
}

TEST_F(SettingsFileTest, EqualThemeIdsChooseTheLastOne) {
    // The list now has "neon" at 1 and at 4. The later one is chosen, so a search that stops at
    // its first match would fail here with 1.
    app.themes.push_back(namedTheme("neon"));
    load("theme = neon\n");
    EXPECT_EQ(app.themeIndex, 4);
}

TEST_F(SettingsFileTest, ShelfIsReadOnlyWithoutView) {
    load("shelf = TRUE\n");
    EXPECT_EQ(app.gamesView, GamesView::CollectorsShelf);
    // With both lines present the view decides: shelf asks for the collector's shelf, but view = 1
    // gives the grid.
    load("shelf = true\nview = 1\n");
    EXPECT_EQ(app.gamesView, GamesView::Grid);
    app.saveSettings();
    const std::string written = qxtest::readFile(settingsFile());
    // The line break in front ties the match to the start of a line. The save has brought the two
    // lines into agreement, although the loaded file had them at odds.
    EXPECT_NE(written.find("\nshelf = false\n"), std::string::npos);
    EXPECT_NE(written.find("\nview = 1\n"), std::string::npos);
}

TEST_F(SettingsFileTest, AFontThatCouldLeaveTheFontsFolderIsDropped) {
    // A slash anywhere, or the name "..", is refused and leaves no font. Two dots inside a longer
    // name lead nowhere, so "x..ttf" is kept, and so is "switch", which has no file ending.
    const std::pair<const char*, const char*> cases[] = {
        {"../x.ttf", ""},
        {"a/b.ttf", ""},
        {"/etc/x.ttf", ""},
        {"..", ""},
        {"x..ttf", "x..ttf"},
        {"switch", "switch"},
        {"My Font.ttf", "My Font.ttf"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        load(std::string("font = ") + value + "\n");
        EXPECT_EQ(app.fontName, expected);
    }
}

TEST_F(SettingsFileTest, JunkLinesAndOddSpacingAreSkipped) {
    // Spaces around the key and the value don't count, nor does the case of the key, and the \r of
    // a Windows line end isn't part of the value. A line that starts with # or ; sets nothing, but
    // a # after a value doesn't cut it off.
    load(
        "garbage without equals\r\n"
        "# sounds = false\r\n"
        "; music = false\r\n"
        "[section]\r\n"
        "= orphan value\r\n"
        "  Show_All   =   true  \r\n"
        "LAYOUT=2\r\n"
        "media = false\r\n"
        "media = true\r\n"
        "unknown_key = 5\r\n"
        "\r\n"
        "view = 1 # a comment is part of the value\r\n"
        "\x01\xff = \xfe\r\n");
    // Both would be false if the lines behind # and ; had been read.
    EXPECT_TRUE(app.audio.soundsOn);
    EXPECT_TRUE(app.audio.musicOn);
    EXPECT_TRUE(app.showAll);
    EXPECT_EQ(app.screenSize, ScreenSize::Tv);
    EXPECT_TRUE(app.media);  // the last repeat wins
    // The whole "1 # a comment..." is the value, and its leading digit gives 1, the grid.
    EXPECT_EQ(app.gamesView, GamesView::Grid);
    app.saveSettings();
    const std::string written = qxtest::readFile(settingsFile());
    // A save writes its own fixed set of lines from memory and copies nothing from the old file,
    // so unknown keys and junk are gone after it.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 28);
    EXPECT_EQ(written.find("unknown_key"), std::string::npos);
}

// The checked-in files of tests/ui/data/settings, which the fuzzing starts from too.
TEST_F(SettingsFileTest, AWellFormedFileGivesEveryValue) {
    // The text is copied into the test's own settings.ini, so a load or a save never touches the
    // checked-in file.
    load(qxtest::fixture("ui/data/settings/well-formed.ini"));
    EXPECT_EQ(app.themeIndex, 3);
    EXPECT_TRUE(app.showAll);
    EXPECT_FALSE(app.audio.soundsOn);
    EXPECT_EQ(app.screenSize, ScreenSize::Handheld);
    EXPECT_FALSE(app.autoUpdate);
    EXPECT_TRUE(app.skipBios);
    EXPECT_EQ(app.textColour, 6);
    EXPECT_TRUE(app.usageStats);
    EXPECT_EQ(app.gamesView, GamesView::CollectorsShelf);
    EXPECT_EQ(displayOptions.animations, Animations::Calm);
    EXPECT_FALSE(displayOptions.backgroundArt);
    EXPECT_EQ(displayOptions.homeLayout, HomeLayout::Grid);
    EXPECT_EQ(displayOptions.homeAnimation, HomeAnimation::BarrelRoll);
    EXPECT_EQ(app.fontName, "SpaceGrotesk-Regular.ttf");
    EXPECT_EQ(app.accountAskAt, 1700000000);
    EXPECT_FALSE(app.accountAskNever);
}

// Lines without '=', bytes a writer never leaves and a cut last line: what can be read is.
TEST_F(SettingsFileTest, ADamagedFileGivesWhatCanBeRead) {
    load(qxtest::fixture("ui/data/settings/damaged.ini"));
    EXPECT_EQ(app.themeIndex, 0);
    EXPECT_TRUE(app.audio.soundsOn);
    // Tv here and the large cards below aren't defaults, so they prove that lines of the damaged
    // file were read. The other values expected in this test equal the defaults.
    EXPECT_EQ(app.screenSize, ScreenSize::Tv);
    EXPECT_EQ(app.gamesView, GamesView::Vexa);
    EXPECT_EQ(displayOptions.animations, Animations::Full);
    EXPECT_EQ(displayOptions.cardSize, CardSize::Large);
    EXPECT_FALSE(app.showAll);
}

// Values that would climb out of a folder or overflow are refused or held to their range.
TEST_F(SettingsFileTest, AHostileFileIsHeldToTheRules) {
    load(qxtest::fixture("ui/data/settings/hostile.ini"));
    EXPECT_EQ(app.themeIndex, 0);
    EXPECT_EQ(app.fontName, "");
    // Tv, the small cards and the home grid are each at an end of their range, where a number
    // beyond it is held.
    EXPECT_EQ(app.screenSize, ScreenSize::Tv);
    EXPECT_EQ(app.gamesView, GamesView::CollectorsShelf);
    EXPECT_EQ(displayOptions.cardSize, CardSize::Small);
    EXPECT_EQ(displayOptions.homeLayout, HomeLayout::Grid);
    EXPECT_EQ(displayOptions.animations, Animations::Off);
    EXPECT_EQ(app.textColour, 0);
    // The lowest value the field can hold; it must not wrap round to a positive time.
    EXPECT_EQ(app.accountAskAt, INT32_MIN);
    // Sounds are on by default, so this shows that an ordinary line is still obeyed in such a
    // file.
    EXPECT_FALSE(app.audio.soundsOn);
    // What the load refused must not return to the disk with the next save.
    app.saveSettings();
    EXPECT_EQ(qxtest::readFile(settingsFile()).find("passwd"), std::string::npos);
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileWhole) {
    // Gives the test a complete file, whose bytes the failed save must leave as they are.
    app.saveSettings();
    const std::string before = qxtest::readFile(settingsFile());
    {
        // A disk that fills up in the middle of the save.
        const qxtest::FileSizeLimit fullDisk(64);
        // The 28 lines are far longer than 64 bytes, so this save breaks off partway. The limit
        // ends with the block, which leaves the later save free to succeed.
        app.audio.soundsOn = false;
        app.saveSettings();
    }
    EXPECT_EQ(qxtest::readFile(settingsFile()), before);
    // The failed save may not leave half a file under the temporary name either.
    EXPECT_FALSE(qxtest::pathExists(settingsFile() + ".tmp"));
    EXPECT_FALSE(app.audio.soundsOn);  // kept in memory for the next save
    // Nothing is set again here: the change made before the failed save reaches the file now.
    app.saveSettings();
    EXPECT_NE(qxtest::readFile(settingsFile()).find("\nsounds = false\n"), std::string::npos);
}

TEST_F(SettingsFileTest, RetroAchievementsUserNeedsATokenAndIsCachedUntilDropped) {
    const std::string file = data() + "/config/quorvex/retroachievements.ini";
    // A name with an empty token counts as nobody signed in, so the answer is empty and not "ana".
    qxtest::writeFile(file, "user = ana\ntoken = \n");
    // The answer is cached outside the fixture, so one from before this test has to go first, or
    // the file just written wouldn't be read.
    dropRetroAchievementsUser();
    EXPECT_EQ(retroAchievementsUser(), "");
    qxtest::writeFile(file, "user = ana\ntoken = abc\n");
    EXPECT_EQ(retroAchievementsUser(), "");  // still the cached answer
    dropRetroAchievementsUser();
    EXPECT_EQ(retroAchievementsUser(), "ana");
    // The same the other way round: with the file emptied the name stays until the cache is
    // dropped. Code that changes this file must therefore drop the cached user for the change to
    // show.
    qxtest::writeFile(file, "");
    EXPECT_EQ(retroAchievementsUser(), "ana");
    dropRetroAchievementsUser();
    EXPECT_EQ(retroAchievementsUser(), "");
}

}  // namespace
