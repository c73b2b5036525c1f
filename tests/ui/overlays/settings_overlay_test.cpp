// The settings overlay over a real App: its pages and rows, the rows' texts in the states they
// name, the input's moves and actions, what reaches settings.ini when, and the drawing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/buttons.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/utf8.h"
#include "store/updater.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/text_layout.h"
#include "ui/overlays/settings_actions.h"
#include "ui/overlays/settings_rows.h"
#include "ui/screens/card_metrics.h"
#include "ui/session/frame_input.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;
using platform::kButtonA;
using platform::kButtonB;
using platform::kButtonL;
using platform::kButtonMinus;
using platform::kButtonR;

using Row = SettingsRow;

#ifdef _WIN32
// The help texts name folders in the system's own form, so the expected texts in HelpTexts are
// joined with the separator of the system the test runs on.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Plain numbers let the expected pages be written as short lists and show up readable in a failed
// comparison. The order is kept, so a comparison also checks the order on the page.
std::vector<int> ids(const std::vector<SettingsRow>& rows) {
    std::vector<int> numbers;
    for (SettingsRow row : rows) numbers.push_back(static_cast<int>(row));
    return numbers;
}

// Each test starts with the overlay open, the built-in theme applied and the account signed out.
// The tests reach the overlay mostly through press and move, which feed it one frame of input, and
// through select, which sets the page and row directly.
class SettingsOverlayTest : public qxtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // displayOptions is shared by the whole program and not part of app_, so a fresh App
        // doesn't reset it. It is set back here and in TearDown, or a test's choices would leak
        // into the next one.
        displayOptions = DisplayOptions{};
        // The second theme gives the theme row something to turn to, and its author is what the
        // theme's help text names. Tests reach it as themes[1].
        Theme blue = themeFromIni("blue", {{"name", "Blue Night"}, {"author", "Ada"}});
        app_.themes = {builtInTheme(), blue};
        // A failed assertion here keeps the test's body from running, so no test goes on with a
        // half-prepared App.
        ASSERT_TRUE(app_.applyTheme(app_.themes[0]));
        openSettings(app_, now_);
    }
    void TearDown() override {
        displayOptions = DisplayOptions{};
        DrawTest::TearDown();
    }

    // The time passed along is the same for every press, so a confirmation armed by one press
    // can't have run out by the next. Where a second press doesn't confirm, the reason is the
    // action and not the clock.
    void press(uint64_t buttons) { settingsInputAt(app_, FrameInput{buttons, {}}, now_); }
    // The arguments follow the order of Directions: up, down, left, right. No button is held in
    // the same frame.
    void move(bool up, bool down, bool left, bool right) {
        settingsInputAt(app_, FrameInput{0, Directions{up, down, left, right}}, now_);
    }
    // Selects the row on its page.
    void select(SettingsRow row) {
        // Searches only the rows visible now, so a row hidden while signed out needs signIn first.
        // Page and row are set without any input, so an armed confirmation stays armed, unlike
        // after a page change with L or R.
        for (int page = 0; page < kSettingsPageCount; ++page) {
            for (SettingsRow shown : visibleSettingsItems(app_, page)) {
                if (shown != row) continue;
                app_.settingsPage = page;
                app_.settingsRow = row;
                return;
            }
        }
        // FAIL ends only this helper: the test is marked as failed but carries on with the
        // selection it had before.
        FAIL() << "row " << static_cast<int>(row) << " is not shown";
    }
    // account.ini of a signed-in account with the sign-in providers.
    void signIn(const std::string& providers) {
        // The providers are a comma-separated list such as "google,discord", or empty. Another
        // call replaces the whole file, so a test can go through several accounts one after the
        // other.
        qxtest::writeFile(data() + "/config/quorvex/account.ini",
                          "token = t0k\nname = Ann\nproviders = " + providers + "\n");
        // The rows go by the loaded account, so the file has to be read again after each change to
        // it.
        app_.account.load();
    }
    std::string settingsFile() const { return data() + "/config/quorvex/settings.ini"; }
    // Reads the file anew at each call, so it shows what has reached the disk and not what the App
    // holds. A missing key gives an empty text, the same as a key without a value.
    std::string savedValue(const std::string& key) const {
        const auto values = platform::readIni(settingsFile());
        const auto found = values.find(key);
        return found == values.end() ? "" : found->second;
    }

    // Well above 0, because a confirmDeadline of 0 means that nothing is armed.
    uint32_t now_ = 100000;
};

TEST_F(SettingsOverlayTest, SevenPagesWithTheirRowsInOrder) {
    const std::vector<SettingsSection>& sections = settingsSections();
    // Has to be an ASSERT, since the loop below indexes the sections by the expected pages.
    ASSERT_EQ(sections.size(), 7u);
    // The numbers are the values of SettingsRow in the order of display, which differs from their
    // numeric order. A row inserted in the middle of the enum shifts the numbers after it, and
    // this table has to follow.
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {
        {"Look and sound", {0, 1, 2, 3, 9, 12, 14, 15}},
        {"Home and games", {4, 5, 6, 7, 8, 10, 11}},
        {"Box art", {16, 17, 18}},
        {"Library", {25, 26, 23, 24, 22, 19}},
        {"Saves and sync", {28, 29, 30, 31, 32, 27, 33}},
        {"System", {34, 13, 20, 21}},
        {"About", {35, 36}},
    };
    for (size_t page = 0; page < expected.size(); ++page) {
        EXPECT_EQ(sections[page].title, expected[page].first);
        EXPECT_EQ(ids(sections[page].rows), expected[page].second) << sections[page].title;
    }
    // Sign-ins and Sign out only while signed in to the account.
    EXPECT_EQ(ids(visibleSettingsItems(app_, 4)), (std::vector<int>{28, 31, 32, 27, 33}));
    signIn("google");
    // Signed in, the visible rows equal the page's full list: 29 and 30 are the two that were left
    // out before.
    EXPECT_EQ(ids(visibleSettingsItems(app_, 4)), (std::vector<int>{28, 29, 30, 31, 32, 27, 33}));
    EXPECT_EQ(ids(visibleSettingsItems(app_, 3)), (std::vector<int>{25, 26, 23, 24, 22, 19}));
    // Every row of the table is on exactly one page.
    size_t listed = 0;
    for (const SettingsSection& section : sections) listed += section.rows.size();
    // Equal totals alone would miss one row listed twice in place of another. The lists above rule
    // that out, as their 37 numbers, 0 to 36, are all different.
    EXPECT_EQ(listed, settingsRowTable().size());
}

TEST_F(SettingsOverlayTest, LabelsAndValuesInTheStatesTheyName) {
    // One state of the App and the texts a row shows in it. The name only serves the failure
    // message, and setUp changes just what the case needs.
    struct Case {
        const char* name;
        std::function<void(App&)> setUp;
        Row row;
        std::string label;
        std::string value;
    };
    // The order of the cases matters. The loop below resets only some of the state, so fields such
    // as fontName or lastBackupText keep their value for later cases: "backup running" shows the
    // time that "backup idle" set, and "theme font" has to come before the cases that choose a
    // font.
    const Case cases[] = {
        {"theme", [](App&) {}, Row::Theme, "Theme", "Quorvex (built-in)"},
        {"theme from a folder",
         [](App& app) {
             // applyTheme takes a theme and not its place in the list, so the index has to be set
             // beside it.
             app.themeIndex = 1;
             app.applyTheme(app.themes[1]);
         },
         Row::Theme, "Theme", "Blue Night"},
        {"text colour", [](App& app) { app.textColour = 9; }, Row::TextColour, "Text color",
         "Peach"},
        {"theme font", [](App&) {}, Row::Font, "Font", "Theme"},
        {"system font", [](App& app) { app.fontName = "switch"; }, Row::Font, "Font",
         "Switch font"},
        {"font file", [](App& app) { app.fontName = "My-Very_Long-Font-Name.ttf"; }, Row::Font,
         "Font", "My Very Long Font Name"},
        {"screen size", [](App& app) { app.screenSize = ScreenSize::Automatic; }, Row::ScreenSize,
         "Screen size", "Auto (TV when docked)"},
        {"handheld", [](App& app) { app.screenSize = ScreenSize::Handheld; }, Row::ScreenSize,
         "Screen size", "Handheld"},
        {"home grid", [](App&) { displayOptions.homeLayout = HomeLayout::Grid; }, Row::HomeScreen,
         "Home screen", "Grid"},
        {"animation of the carousel",
         [](App&) { displayOptions.homeAnimation = HomeAnimation::BarrelRoll; }, Row::HomeAnimation,
         "Home animation", "Barrel roll"},
        {"no animation for the grid",
         [](App&) {
             // The grid has no animation, so the row says so whatever is chosen: Spiral is set
             // here to show that it doesn't come through.
             displayOptions.homeLayout = HomeLayout::Grid;
             displayOptions.homeAnimation = HomeAnimation::Spiral;
         },
         Row::HomeAnimation, "Home animation", "Carousel only"},
        {"games view", [](App& app) { app.gamesView = GamesView::CollectorsShelf; }, Row::GamesView,
         "Games view", "Collector's shelf"},
        {"details", [](App&) { displayOptions.gameDetails = GameDetails::AtTheTop; },
         Row::GameDetails, "Game details (Vexa view)", "At the top"},
        {"card size", [](App&) { displayOptions.cardSize = CardSize::Large; }, Row::CardSize,
         "Card size", "Large"},
        {"animations", [](App&) { displayOptions.animations = Animations::Calm; }, Row::Animations,
         "Animations", "Calm"},
        {"art behind the list", [](App&) { displayOptions.backgroundArt = false; },
         Row::BackgroundArt, "Game art behind the list", "Off"},
        {"glow line", [](App&) {}, Row::VexaLine, "Vexa glow line", "On"},
        {"status bar hidden", [](App&) { displayOptions.statusBar = false; }, Row::StatusBar,
         "Clock and battery", "Hide"},
        {"status bar shown", [](App&) {}, Row::StatusBar, "Clock and battery", "Show"},
        {"performance overlay", [](App&) {}, Row::PerfOverlay, "Performance overlay", "Off"},
        {"menu sounds", [](App& app) { app.audio.soundsOn = false; }, Row::MenuSounds,
         "Menu sounds", "Off"},
        {"a theme without music", [](App& app) { app.audio.musicOn = true; }, Row::Music, "Music",
         "None in this theme"},
        {"box art idle", [](App&) {}, Row::DownloadBoxArt, "Download box art now", ""},
        {"box art running", [](App& app) { app.scraper.running = true; }, Row::DownloadBoxArt,
         "Stop box art download", "Working..."},
        {"media", [](App& app) { app.media = false; }, Row::Media,
         "Screenshots and title screens too", "Off"},
        {"box art for new games", [](App&) {}, Row::AutoBoxArt, "Box art for new games",
         "Automatic"},
        {"box art for new games off", [](App& app) { app.autoBoxArt = false; }, Row::AutoBoxArt,
         "Box art for new games", "Off"},
        {"rescan", [](App&) {}, Row::RescanGames, "Rescan games", ""},
        {"skip BIOS", [](App&) {}, Row::SkipBios, "Skip BIOS intros", "On"},
        {"RetroAchievements signed out", [](App&) {}, Row::RetroAchievements, "RetroAchievements",
         "Sign in"},
        {"names idle", [](App&) {}, Row::FixFileNames, "Fix file names", ""},
        {"names running", [](App& app) { app.nameFixer.running = true; }, Row::FixFileNames,
         "Stop checking file names", "Working..."},
        {"an undo to make", [](App& app) { app.undoAvailable = true; }, Row::UndoRename,
         "Undo last rename", ""},
        {"nothing to undo", [](App& app) { app.undoAvailable = false; }, Row::UndoRename,
         "Undo last rename", "Nothing to undo"},
        {"library check running",
         [](App& app) {
             app.librarySnapshot.running = true;
             app.librarySnapshot.done = 3;
             app.librarySnapshot.total = 10;
         },
         Row::LibraryCheck, "Library check", "Checking 3/10"},
        {"library never checked", [](App&) {}, Row::LibraryCheck, "Library check",
         "Not checked yet"},
        {"drop zone", [](App&) {}, Row::DropZone, "Wi-Fi drop zone", "Off"},
        {"backup idle", [](App& app) { app.lastBackupText = "Mar 5, 14:07"; }, Row::BackUp,
         "Back up saves now", "Last: Mar 5, 14:07"},
        {"backup running", [](App& app) { app.backups.running = true; }, Row::BackUp,
         "Backing up...", "Last: Mar 5, 14:07"},
        {"cloud saves not linked", [](App&) {}, Row::CloudSaves, "Cloud saves with Dropbox",
         "Not linked"},
        {"second cloud row not linked", [](App&) {}, Row::CloudSecond,
         "Cloud saves with Google Drive", "Not linked"},
        {"updates downloading",
         [](App& app) {
             // The percentage is cut and not rounded: 0.426 gives 42%, where rounding would give
             // 43%.
             app.updater.state = store::UpdaterState::Downloading;
             app.updater.progress = 0.426f;
         },
         Row::AutomaticUpdates, "Automatic updates", "Downloading 42%"},
        {"updates off", [](App& app) { app.autoUpdate = false; }, Row::AutomaticUpdates,
         "Automatic updates", "Off"},
        {"crash reports off", [](App& app) { app.crashReports = false; }, Row::CrashReports,
         "Send crash reports", "Off"},
        {"usage stats on", [](App& app) { app.usageStats = true; }, Row::UsageStats,
         "Send anonymous usage stats", "On"},
        {"guides", [](App&) {}, Row::Guides, "Guides & help", "quorvex.app/guides"},
        {"support", [](App&) {}, Row::Support, "Support Quorvex", ""},
    };
    for (const Case& c : cases) {
        // The display options and the theme go back to their defaults before each case, so that
        // the case's own setUp has the last word.
        displayOptions = DisplayOptions{};
        app_.themeIndex = 0;
        app_.applyTheme(app_.themes[0]);
        c.setUp(app_);
        EXPECT_EQ(settingsLabel(app_, c.row), c.label) << c.name;
        EXPECT_EQ(settingsValue(app_, c.row), c.value) << c.name;
        // Running jobs change a row's label or value, so they are ended after each case. Without
        // this, "library never checked" would still show the progress of the case before it.
        app_.scraper.running = false;
        app_.autoUpdate = true;
        app_.updater.state = store::UpdaterState::Idle;
        app_.nameFixer.running = false;
        app_.librarySnapshot.running = false;
        app_.backups.running = false;
    }

    // The sign-in rows by the account's providers.
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> providers = {
        {"", {"Add another sign-in", "Google or Discord"}},
        {"google", {"Add another sign-in", "Google on \xC2\xB7 add Discord"}},
        {"discord", {"Add another sign-in", "Discord on \xC2\xB7 add Google"}},
        {"google,discord", {"Sign-ins", "Google and Discord"}},
    };
    for (const auto& [list, texts] : providers) {
        // Each round writes and loads another account. The last one has both providers, and the
        // help texts checked after the loop are read in that state.
        signIn(list);
        EXPECT_EQ(settingsLabel(app_, Row::SignIns), texts.first) << list;
        EXPECT_EQ(settingsValue(app_, Row::SignIns), texts.second) << list;
    }
    EXPECT_EQ(settingsHelp(app_, Row::SignIns),
              "Both Google and Discord sign you in to this account. Manage them at "
              "quorvex.app/account.");
    EXPECT_EQ(settingsHelp(app_, Row::Account),
              "Syncs favourites, play time, settings and button layouts between your devices. A: "
              "sync now. Your profile and devices: quorvex.app/account");
    // A result of 0 from rfind with position 0 means that the value starts with the account's
    // name; what follows the name is left open.
    EXPECT_EQ(settingsValue(app_, Row::Account).rfind("Ann", 0), 0u);
}

// A first A on Sign out followed by A on the unlink row arms the unlink, never carries it out;
// Y then A on Sign out arms the sign-out.
TEST_F(SettingsOverlayTest, EachRowsSecondPressConfirmsOnlyItsOwnAction) {
    signIn("google");
    qxtest::writeFile(data() + "/config/quorvex/cloud.ini", "provider = dropbox\nrefresh = r3\n");
    app_.cloud.load();
    // Without a linked cloud the later check that the first press didn't unlink would prove
    // nothing.
    ASSERT_TRUE(app_.cloud.linked());
    select(Row::SignOut);
    press(kButtonA);
    EXPECT_EQ(app_.confirmAction, ConfirmAction::SignOut);
    // Moves to the other row while the sign-out is still armed. An overlay that only remembered
    // that something was armed would take the next A as the confirmation and unlink.
    select(Row::CloudSecond);
    // The same row offers Google Drive while nothing is linked, and unlinking once a provider is
    // linked.
    EXPECT_EQ(settingsLabel(app_, Row::CloudSecond), "Unlink Dropbox");
    press(kButtonA);
    EXPECT_TRUE(app_.cloud.linked());
    EXPECT_EQ(app_.confirmAction, ConfirmAction::UnlinkCloud);
    EXPECT_EQ(app_.toastText.rfind("Press A again to unlink.", 0), 0u) << app_.toastText;

    // Now the same row twice: Y arms the deletion, and A belongs to a different action, so it must
    // arm the sign-out afresh instead of confirming the deletion.
    select(Row::SignOut);
    press(platform::kButtonY);
    EXPECT_EQ(app_.confirmAction, ConfirmAction::DeleteAccount);
    press(kButtonA);
    EXPECT_EQ(app_.confirmAction, ConfirmAction::SignOut);
    // Neither action has been carried out or begun, as both were only armed.
    EXPECT_TRUE(app_.account.signedIn());
    EXPECT_FALSE(app_.account.busy);
}

TEST_F(SettingsOverlayTest, RowsHiddenBySigningOutLeaveTheSelectionOnThePagesFirstRow) {
    signIn("google");
    select(Row::SignOut);
    // Takes the account away behind the overlay's back, so the selected row vanishes from the page
    // while settingsRow still names it.
    std::filesystem::remove(data() + "/config/quorvex/account.ini");
    app_.account.load();
    // The page now shows 28, 31, 32, 27, 33. The vanished row counts as the first, at index 0, so
    // one step down lands on index 1.
    move(false, true, false, false);
    EXPECT_EQ(app_.settingsRow, Row::CloudSaves);  // the row after the first, Quorvex account
}

TEST_F(SettingsOverlayTest, HelpTexts) {
    // The folders by their place on this machine, in its own form.
    const std::string config = platform::shownPath(data() + "/config/quorvex");
    // A theme without an author: the help text ends after the folder and has no sentence about who
    // made it.
    app_.applyTheme(themeFromIni("plain", {{"name", "Plain"}}));
    EXPECT_EQ(
        settingsHelp(app_, Row::Theme),
        "Colors, background and sounds. Add your own themes in " + config + kSeparator + "themes.");
    // Only the applied theme changes here and themeIndex stays at 0, so the author comes from the
    // applied theme and not from the list's index.
    app_.applyTheme(app_.themes[1]);
    EXPECT_EQ(settingsHelp(app_, Row::Theme),
              "Colors, background and sounds. Add your own themes in " + config + kSeparator +
                  "themes. This one is by Ada.");
    EXPECT_EQ(
        settingsHelp(app_, Row::FixFileNames),
        "Renames games to their proper names using DAT files in " + config + kSeparator + "dats.");
    EXPECT_EQ(settingsHelp(app_, Row::Font),
              "The theme's font, the Switch's own, or any .ttf you add to " + config + kSeparator +
                  "fonts.");
    const std::vector<std::pair<Row, std::string>> texts = {
        {Row::TextColour, "Make text brighter or softer if it's hard to read on your screen."},
        {Row::CardSize, "How big the game cards are."},
        {Row::DownloadBoxArt,
         "Downloads covers for every game that doesn't have one yet (needs Wi-Fi)."},
        {Row::RescanGames, "Looks through your game folders again, after you add or remove games."},
        {Row::RetroAchievements,
         "Earn achievements in supported games with your RetroAchievements account."},
    };
    for (const auto& [row, text] : texts) EXPECT_EQ(settingsHelp(app_, row), text);
    // Every row of the table has a label and a help text.
    for (const SettingsRowEntry& entry : settingsRowTable()) {
        // Asks the table directly, so rows hidden while signed out are covered too, and a new
        // entry is checked without being added here.
        EXPECT_FALSE(entry.label(app_).empty()) << static_cast<int>(entry.id);
        EXPECT_FALSE(entry.help(app_).empty()) << static_cast<int>(entry.id);
    }
}

// The texts elsewhere that send the user to "Settings > <row>" name rows that exist.
TEST_F(SettingsOverlayTest, TheRowsThatOtherTextsPointAtExist) {
    for (const char* label :
         {"Send crash reports", "Guides & help", "Quorvex account", "Library check"}) {
        bool found = false;
        // The whole table is searched, so a row counts even when its page hides it at the moment.
        // Whoever renames one of these labels has to change the texts that point at it as well.
        for (const SettingsRowEntry& entry : settingsRowTable())
            found |= entry.label(app_) == label;
        EXPECT_TRUE(found) << label;
    }
}

TEST_F(SettingsOverlayTest, PagesAndRowsWrapAndAPageChangeClearsAConfirmation) {
    EXPECT_TRUE(app_.settingsOpen);
    EXPECT_EQ(app_.settingsRow, Row::Theme);
    // Armed by hand, with a deadline still ahead, so that only the page change can be what clears
    // it.
    app_.confirmAction = ConfirmAction::RetroAchievementsSignOut;
    app_.confirmDeadline = now_ + 3000;
    // One page back from page 0 wraps to the last, page 6.
    press(kButtonL);
    EXPECT_EQ(app_.settingsPage, 6);
    EXPECT_EQ(app_.confirmDeadline, 0u);
    EXPECT_EQ(app_.confirmAction, ConfirmAction::None);
    press(kButtonR);
    EXPECT_EQ(app_.settingsPage, 0);
    EXPECT_EQ(app_.settingsRow, Row::Theme);
    press(kButtonR | kButtonL);  // R wins
    EXPECT_EQ(app_.settingsPage, 1);
    EXPECT_EQ(app_.settingsRow, Row::HomeScreen);

    // Up from the page's first row wraps to its last, and down from there returns to the first.
    move(true, false, false, false);
    EXPECT_EQ(app_.settingsRow, Row::VexaLine);
    move(false, true, false, false);
    EXPECT_EQ(app_.settingsRow, Row::HomeScreen);
    // A row that isn't on the page counts as its first.
    app_.settingsRow = Row::Music;
    // Music belongs to page 0 while page 1 is open. Counted as the first row, it leads with one
    // step down to the second row, Home animation.
    move(false, true, false, false);
    EXPECT_EQ(app_.settingsRow, Row::HomeAnimation);
}

TEST_F(SettingsOverlayTest, CyclesWrapBothWays) {
    select(Row::TextColour);
    std::vector<std::string> names;
    // The cycle has ten entries: the theme's own colour at 0 and nine others. Nine steps from 0
    // reach Peach, and the tenth wraps back to Theme.
    for (int i = 0; i < 10; ++i) {
        move(false, false, false, true);
        names.push_back(settingsValue(app_, Row::TextColour));
    }
    EXPECT_EQ(names.front(), "Quorvex white");
    EXPECT_EQ(names[8], "Peach");
    EXPECT_EQ(names.back(), "Theme");
    move(false, false, true, false);
    EXPECT_EQ(settingsValue(app_, Row::TextColour), "Peach");

    select(Row::Animations);
    press(kButtonA);
    EXPECT_EQ(settingsValue(app_, Row::Animations), "Calm");
    // Calm is the second choice, so the first step left reaches the first one and the next wraps
    // to the last, Off.
    move(false, false, true, false);
    move(false, false, true, false);
    EXPECT_EQ(settingsValue(app_, Row::Animations), "Off");

    // The theme turns with left and right only.
    select(Row::Theme);
    press(kButtonA);
    EXPECT_EQ(app_.themeIndex, 0);
    // With two themes, left from index 0 wraps to index 1, and right from there wraps back to 0.
    move(false, false, true, false);
    EXPECT_EQ(app_.themeIndex, 1);
    EXPECT_EQ(settingsValue(app_, Row::Theme), "Blue Night");
    move(false, false, false, true);
    EXPECT_EQ(app_.themeIndex, 0);
}

TEST_F(SettingsOverlayTest, TheFontListHoldsTheFontFilesOfTheFontsFolderInByteOrder) {
    // The theme's fonts lie in the same folder: closed first, as Windows keeps open files.
    app_.closeFonts();
    std::filesystem::remove_all(fontsFolder());
    // The first two entries need no files: the empty name stands for the theme's font and "switch"
    // for the system's. They stay in front even when the folder is gone.
    EXPECT_EQ(settingsFontList(), (std::vector<std::string>{"", "switch"}));
    // The names try the edges of the filter: an extension in capitals counts, while a bare ".ttf"
    // without a name before it and a text file don't. In byte order capitals come before small
    // letters, so "Font.TTF" precedes "a.ttf".
    for (const char* name : {"b.otf", "Font.TTF", ".ttf", "notes.txt", "a.ttf"}) {
        qxtest::writeFile(fontsFolder() + "/" + name, "x");
    }
    EXPECT_EQ(settingsFontList(),
              (std::vector<std::string>{"", "switch", "Font.TTF", "a.ttf", "b.otf"}));

    select(Row::Font);
    // Left from the first entry, the theme's font, wraps to the last file. It holds just the
    // letter x, so loading it as a font fails.
    move(false, false, true, false);
    EXPECT_EQ(app_.fontName, "b.otf");
    // A font file that isn't a font leaves the system font in its place.
    EXPECT_NE(app_.fonts[0], nullptr);
    // A steps forward like right does: from the last entry it wraps to the theme's font, then goes
    // on to "switch".
    press(kButtonA);
    EXPECT_EQ(app_.fontName, "");
    press(kButtonA);
    EXPECT_EQ(app_.fontName, "switch");
    // The overlay is still open, so the font is one of the rows that save at once.
    EXPECT_EQ(savedValue("font"), "switch");
}

TEST_F(SettingsOverlayTest, SomeRowsSaveAtOnceAndTheRestWhenTheOverlayCloses) {
    select(Row::TextColour);
    press(kButtonA);
    // On disk while the overlay is still open, as the text colour doesn't wait for the closing.
    EXPECT_EQ(savedValue("text_color"), "Quorvex white");

    select(Row::MenuSounds);
    press(kButtonA);
    select(Row::CardSize);
    press(kButtonA);
    // The sound setting already holds in the App, while the file keeps the values from before
    // these two presses until the overlay closes.
    EXPECT_FALSE(app_.audio.soundsOn);
    EXPECT_EQ(savedValue("sounds"), "true");
    EXPECT_EQ(savedValue("card_size"), "1");

    press(kButtonB);
    EXPECT_FALSE(app_.settingsOpen);
    EXPECT_EQ(savedValue("sounds"), "false");
    EXPECT_EQ(savedValue("card_size"), "2");

    openSettings(app_, now_);
    select(Row::Animations);
    press(kButtonA);
    // Minus closes the overlay just as B does, and must save the waiting changes too.
    press(kButtonMinus);
    EXPECT_FALSE(app_.settingsOpen);
    EXPECT_EQ(savedValue("animations"), "1");
}

TEST_F(SettingsOverlayTest, ACardSizeChangeKeepsTheCarouselOnItsEntry) {
    // A selection away from 0 is needed, since entry 0 would have the scroll position 0 at any
    // card size.
    app_.shelf = {0, 1, 2, 3, 4};
    app_.shelfSelection = 3;
    select(Row::CardSize);
    move(false, false, false, true);
    EXPECT_EQ(displayOptions.cardSize, CardSize::Large);
    // The scroll position is in pixels, so the new card width and gap give the same entry another
    // position. The metrics are read after the change: entry 3 lies three new card widths and gaps
    // from the start.
    EXPECT_FLOAT_EQ(app_.homeScroll, 3.0f * static_cast<float>(cardMetrics.carouselCardWidth +
                                                               cardMetrics.carouselGap));
    applyCardSize(false);
}

// The measuring function is passed in, so the cutting can be tested with plain byte counts and
// without a font.
TEST_F(SettingsOverlayTest, ValuesAreCutByWholeCharactersWithAnEllipsis) {
    // One pixel a byte.
    const auto bytes = [](const std::string& text) { return static_cast<int>(text.size()); };
    const std::string ellipsis = kEllipsis;
    // Very short values stay whole even when there is no room at all, whereas the long text below
    // must be cut down to nothing at room 0.
    EXPECT_EQ(fitSettingsValue("Off", 0, bytes), "Off");
    EXPECT_EQ(fitSettingsValue("TV", 0, bytes), "TV");
    EXPECT_EQ(fitSettingsValue("My Very Long Font Name", 22, bytes), "My Very Long Font Name");
    // The cut leaves no space between the last whole word and the ellipsis.
    EXPECT_EQ(fitSettingsValue("My Very Long Font Name", 16, bytes), "My Very Long" + ellipsis);
    // The accented letters take two bytes each, so a cut after 4 bytes would split the first of
    // them. The final e is written as an escape because a plain e right after \xA9 would be read
    // as one more hex digit.
    const std::string accented = "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65";
    // Stops short of the full length, so the text never fits whole and each round forces a cut.
    for (int room = 0; room < static_cast<int>(accented.size()); ++room) {
        const std::string cut = fitSettingsValue(accented, room, bytes);
        EXPECT_LE(bytes(cut), room) << room;
        std::string body = cut;
        // The ellipsis is taken off only where there is one, as the smallest rooms leave no space
        // for it.
        if (body.size() >= ellipsis.size() &&
            body.compare(body.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            body.resize(body.size() - ellipsis.size());
        // utf8Cut gives the text back unchanged only when it doesn't end in the middle of a
        // character; the next check makes sure that what is left is the unaltered start of the
        // value.
        EXPECT_EQ(platform::utf8Cut(body, body.size()), body) << room;
        EXPECT_EQ(accented.compare(0, body.size(), body), 0) << room;
    }
}

TEST_F(SettingsOverlayTest, TheOverlayDrawsItsPanelRowsAndCounter) {
    app_.settingsPage = 0;
    app_.settingsRow = Row::Music;
    app_.drawSettings();
    const uint32_t panel = app_.theme.panel;
    // The panel's body beside the page column; the selected row's box in the window's fourth
    // line or below.
    const uint32_t atPanel = screen_.at(64, 300);
    EXPECT_EQ(colourRed(atPanel), colourRed(panel));
    EXPECT_EQ(colourGreen(atPanel), colourGreen(panel));
    // Eight rows: the window ends with Music, the last, on its sixth line, selected.
    const int lastLine = 136 + 62 * 5;
    EXPECT_NE(screen_.at(390, lastLine), screen_.at(390, lastLine - 62));
    // The counter "8 of 8" right of the title, on the panel's colour.
    const auto plain = [this] {
        // A pixel to the right of the counter's area gives the background to compare with, so the
        // check needs no fixed colour. One differing pixel is enough to tell that something is
        // drawn there.
        const uint32_t background = screen_.at(1190, 90);
        for (int x = 1100; x < 1174; ++x) {
            for (int y = 76; y < 100; ++y) {
                if (screen_.at(x, y) != background) return false;
            }
        }
        return true;
    };
    EXPECT_FALSE(plain());

    // Page 2 has three rows and no counter.
    screen_.clear();
    app_.settingsPage = 2;
    app_.settingsRow = Row::DownloadBoxArt;
    app_.drawSettings();
    EXPECT_TRUE(plain());
}

}  // namespace
