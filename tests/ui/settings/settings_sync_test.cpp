/*
 * Checks how the App keeps settings in step between devices, with real files in a test data
 * folder. Saving or collecting compares the current values with the value and time kept per key in
 * settings-sync.ini, and stamps a changed value with the clock's time. Collecting also picks up
 * the runner's button layouts and returns everything as tab-separated lines. Applying pulled lines
 * goes the other way: a line that is well formed and wins on time ends up in settings.ini or a
 * runner file, and its record keeps the pulled time. The tests move a fake clock between these
 * steps, so the time in a record tells which step wrote it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "library/unix_time.h"
#include "tests/support/test_folders.h"
#include "ui/media/theme.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"
#include "ui/settings/settings_sync_records.h"

namespace {

using namespace ui;

// 37 bytes with ':' as the 33rd: the shape of a runner layout.
const std::string kLayout = std::string(32, 'a') + ":bcde";

// Gives each test a data folder, an App with two themes and a clock that the test sets. The
// display options are global rather than part of the App, so they are reset before and after each
// test, or one test's pulled card size would reach the next.
class SettingsSyncTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        // Start-up creates the config folder before any session runs.
        std::filesystem::create_directories(data() + "/config/quorvex");
        displayOptions = DisplayOptions{};
        // The clock reads the member at each call, so a test moves time by assigning to it.
        library::setUnixClockForTest([this] { return now; });
        Theme dusk;
        dusk.id = "dusk";
        app.themes = {builtInTheme(), dusk};
    }
    void TearDown() override {
        // The installed clock holds a pointer to this fixture, so it has to go before the fixture
        // is destroyed.
        library::setUnixClockForTest({});
        displayOptions = DisplayOptions{};
        FoldersTest::TearDown();
    }
    std::string settingsFile() const { return data() + "/config/quorvex/settings.ini"; }
    std::string syncFile() const { return data() + "/config/quorvex/settings-sync.ini"; }
    std::string remapFile(const std::string& core) const {
        return data() + "/config/quorvex-pellion/remaps/" + core + ".ini";
    }
    // A settings-sync.ini where every synced key has the value the App saves and time 0.
    void settle() {
        // Has to come before any collect. With no records yet, the save notes its values at time
        // 0; after a collect without a settings.ini the same save would stamp the non-empty ones
        // with the current time.
        app.saveSettings();
        ASSERT_EQ(loadSettingsSync().size(), syncedSettingKeys.size());
    }
    void setRecord(const std::string& key, const std::string& value, int32_t time) {
        // Saving replaces the whole set of records, so the others are loaded first and written
        // back with it.
        SyncedSettings records = loadSettingsSync();
        records[key] = {value, time};
        ASSERT_TRUE(saveSettingsSync(records));
    }
    // A key without a record gives a default-made one instead of failing.
    SyncedSetting record(const std::string& key) { return loadSettingsSync()[key]; }

    int32_t now = 1000;
    App app;
};

// The values come from the text of settings.ini: a synced key that it lacks is sent empty, and
// font, which is not a synced key, is left out. The times are 0 although the clock stands at 1000,
// so a first collect doesn't pass old values off as fresh changes.
TEST_F(SettingsSyncTest, FirstCollectRecordsEveryKeyWithTimeZeroAndASecondChangesNothing) {
    qxtest::writeFile(settingsFile(), "sounds = false\r\nlayout = 2\r\nfont = x.ttf\r\n");
    const std::string lines = app.collectSettingsForSync();
    std::string expected;
    for (const char* key : syncedSettingKeys) {
        const std::string k = key;
        const std::string value = k == "sounds" ? "false" : k == "layout" ? "2" : "";
        expected += "#set\t" + k + "\t" + value + "\t0\n";
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(qxtest::readFile(syncFile()),
              "animations\t\t0\nauto_boxart\t\t0\nauto_update\t\t0\nbackground_art\t\t0\n"
              "card_size\t\t0\ncrash_reports\t\t0\ngame_details\t\t0\nhome_animation\t\t0\n"
              "home_layout\t\t0\nlayout\t2\t0\nmedia\t\t0\nmusic\t\t0\nshow_all\t\t0\n"
              "skip_bios\t\t0\nsounds\tfalse\t0\nstatus_bar\t\t0\ntext_color\t\t0\ntheme\t\t0\n"
              "usage_stats\t\t0\nvexa_line\t\t0\nview\t\t0\n");
    const std::string file = qxtest::readFile(syncFile());
    const auto written = std::filesystem::last_write_time(syncFile());
    // Moved back an hour, so that even a rewrite with the same bytes in the same instant would
    // show in the file's time.
    std::filesystem::last_write_time(syncFile(), written - std::chrono::hours(1));
    now = 5000;
    EXPECT_EQ(app.collectSettingsForSync(), lines);
    EXPECT_EQ(qxtest::readFile(syncFile()), file);
    // Nothing changed, so nothing was written: every start collects.
    EXPECT_EQ(std::filesystem::last_write_time(syncFile()), written - std::chrono::hours(1));
}

TEST_F(SettingsSyncTest, TheFirstSaveStampsEveryNonEmptyValue) {
    app.collectSettingsForSync();  // no settings.ini yet: 21 empty values at time 0
    now = 1234;
    app.saveSettings();
    const SyncedSettings records = loadSettingsSync();
    ASSERT_EQ(records.size(), syncedSettingKeys.size());
    for (const auto& [key, r] : records) {
        SCOPED_TRACE(key);
        // The built-in theme's id is empty, so theme is still unchanged.
        EXPECT_EQ(r.time, key == "theme" ? 0 : 1234);
    }
    EXPECT_EQ(records.at("sounds").value, "true");
    EXPECT_EQ(records.at("text_color").value, "Theme");
}

TEST_F(SettingsSyncTest, AChangedSettingIsStampedWithTheTimeOfTheSave) {
    settle();
    now = 2000;
    app.audio.soundsOn = false;
    app.saveSettings();
    const std::string lines = app.collectSettingsForSync();
    for (const auto& [key, r] : loadSettingsSync()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(r.time, key == "sounds" ? 2000 : 0);
    }
    EXPECT_NE(lines.find("#set\tsounds\tfalse\t2000\n"), std::string::npos);
    EXPECT_NE(lines.find("#set\tmusic\ttrue\t0\n"), std::string::npos);
    // A later save with the same value keeps the time of the change.
    now = 3000;
    app.saveSettings();
    EXPECT_EQ(record("sounds").time, 2000);
}

TEST_F(SettingsSyncTest, ButtonLayoutsTravelAndAVanishedOneKeepsItsRecord) {
    settle();
    // A layout seen for the first time is stamped with the current time, 4000 here, unlike a
    // setting, which starts at 0.
    qxtest::writeFile(remapFile("mgba"), "# runner\nlayout = " + kLayout + "\n");
    qxtest::writeFile(remapFile("snes9x"), "layout = \n");               // empty: not sent
    qxtest::writeFile(remapFile("Bad"), "layout = x\n");                 // capitals
    qxtest::writeFile(remapFile("a.b"), "layout = x\n");                 // a dot
    qxtest::writeFile(remapFile(std::string(34, 'c')), "layout = x\n");  // too long
    qxtest::writeFile(data() + "/config/quorvex-pellion/remaps/gb.txt", "layout = x\n");
    now = 4000;
    std::string lines = app.collectSettingsForSync();
    EXPECT_TRUE(lines.ends_with("#set\tremap_mgba\t" + kLayout + "\t4000\n")) << lines;
    EXPECT_EQ(lines.find("remap_snes9x"), std::string::npos);
    EXPECT_EQ(lines.find("Bad"), std::string::npos);
    EXPECT_EQ(lines.find("remap_a"), std::string::npos);
    EXPECT_EQ(lines.find("remap_c"), std::string::npos);
    EXPECT_EQ(lines.find("remap_gb"), std::string::npos);

    // Without its file the layout is no longer sent, but its record stays as it was.
    unlink(remapFile("mgba").c_str());
    lines = app.collectSettingsForSync();
    EXPECT_EQ(lines.find("remap_mgba"), std::string::npos);
    EXPECT_EQ(record("remap_mgba").value, kLayout);
    EXPECT_EQ(record("remap_mgba").time, 4000);
}

TEST_F(SettingsSyncTest, APulledSettingWinsOnlyWithALaterTime) {
    struct Case {
        int32_t local;
        int32_t pulled;
        bool applied;
    };
    // A tie goes to this device, as with 200 against 200, except at time 0, where the pulled value
    // wins. A negative time loses even to 0.
    const Case cases[] = {{200, 100, false}, {200, 200, false}, {200, 300, true},
                          {0, 0, true},      {0, -5, false},    {0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " against " + std::to_string(c.pulled));
        App fresh;
        fresh.themes = app.themes;
        fresh.saveSettings();
        // Must follow the save. After an applied case the record says false, so the next save of
        // true stamps it with 1000, which would beat every pulled time in the table.
        setRecord("sounds", "true", c.local);
        const bool changed =
            fresh.applySyncedSettings({"#set\tsounds\tfalse\t" + std::to_string(c.pulled)});
        EXPECT_EQ(changed, c.applied);
        EXPECT_EQ(fresh.audio.soundsOn, !c.applied);
        const std::string file = qxtest::readFile(settingsFile());
        EXPECT_NE(file.find(c.applied ? "\nsounds = false\n" : "\nsounds = true\n"),
                  std::string::npos);
        // The pulled time is kept, so the value is not sent back as a change of this device.
        EXPECT_EQ(record("sounds").time, c.applied ? c.pulled : c.local);
        EXPECT_EQ(record("sounds").value, c.applied ? "false" : "true");
    }
}

TEST_F(SettingsSyncTest, MergedSettingsAreReloadedAndWrittenInTheFixedForm) {
    settle();
    now = 9000;
    // Each time is later than the 0 left by the settling save, so all four lines win. The clock
    // stands at 9000 to show that the records take the pulled times and not the current one.
    EXPECT_TRUE(app.applySyncedSettings({"#set\tview\t1\t500", "#set\tcard_size\t2\t500",
                                         "#set\thome_layout\t1\t600", "#set\tmusic\tfalse\t10"}));
    EXPECT_EQ(app.gamesView, GamesView::Grid);
    EXPECT_EQ(displayOptions.cardSize, CardSize::Large);
    EXPECT_EQ(displayOptions.homeLayout, HomeLayout::Grid);
    EXPECT_FALSE(app.audio.musicOn);
    const std::string file = qxtest::readFile(settingsFile());
    // The App writes out its full list of settings, not just the four that were pulled.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 28);
    EXPECT_TRUE(file.starts_with("theme = \nshow_all = false\n"));
    EXPECT_EQ(record("view").time, 500);
    EXPECT_EQ(record("music").time, 10);
    EXPECT_EQ(record("sounds").time, 0);
}

TEST_F(SettingsSyncTest, AnEqualValueWithALaterTimeOnlyMovesTheTime) {
    qxtest::writeFile(settingsFile(), "sounds = true\n");
    app.collectSettingsForSync();
    // False means that no setting changed. The one-line settings.ini also stays as it is, where a
    // save by the App would have written every setting.
    EXPECT_FALSE(app.applySyncedSettings({"#set\tsounds\ttrue\t700"}));
    EXPECT_EQ(qxtest::readFile(settingsFile()), "sounds = true\n");
    EXPECT_EQ(record("sounds").time, 700);
    EXPECT_EQ(record("sounds").value, "true");
}

TEST_F(SettingsSyncTest, MalformedForeignAndOutOfBoundsLinesAreIgnored) {
    qxtest::writeFile(settingsFile(), "sounds = true\n");
    app.collectSettingsForSync();
    const std::string syncBefore = qxtest::readFile(syncFile());
    // Wherever a time is given it is 900, later than the recorded 0, so these lines can't be
    // losing on time. They fail on a key that isn't synced, a missing or empty time, a carriage
    // return inside the value, an overlong value, a layout of 36 bytes or without its colon, or a
    // runner name that is empty, too long or has a character that isn't allowed.
    const std::vector<std::string> lines = {
        "#set\tfont\tx.ttf\t900",
        "#set\tperf_overlay\ttrue\t900",
        "#set\tSounds\tfalse\t900",
        "#set\tsounds\tfalse",
        "#set\tsounds\tfalse\t",
        "#set\ttheme\tdu\rsk\t900",
        "#set\ttheme\t" + std::string(200, 'd') + "\t900",
        "#set\tremap_mgba\t" + kLayout.substr(1) + "\t900",
        "#set\tremap_mgba\t" + std::string(37, 'a') + "\t900",
        "#set\tremap_a/b\t" + kLayout + "\t900",
        "#set\tremap_a.b\t" + kLayout + "\t900",
        "#set\tremap_MGBA\t" + kLayout + "\t900",
        "#set\tremap_\t" + kLayout + "\t900",
        "#set\tremap_" + std::string(34, 'c') + "\t" + kLayout + "\t900",
        "",
    };
    EXPECT_FALSE(app.applySyncedSettings(lines));
    EXPECT_EQ(qxtest::readFile(settingsFile()), "sounds = true\n");
    EXPECT_EQ(qxtest::readFile(syncFile()), syncBefore);
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex-pellion"));
    EXPECT_FALSE(app.applySyncedSettings({}));
}

TEST_F(SettingsSyncTest, APulledLayoutRewritesTheRunnerFileButChangesNoSetting) {
    settle();
    const std::string before = qxtest::readFile(settingsFile());
    // The first field is x here and the line is still taken, so only the key, value and time
    // count.
    EXPECT_FALSE(app.applySyncedSettings({"x\tremap_mgba\t" + kLayout + "\t800"}));
    EXPECT_EQ(
        qxtest::readFile(remapFile("mgba")),
        "# Quorvex Pellion button layout (Controls in the pause menu)\nlayout = " + kLayout + "\n");
    EXPECT_EQ(qxtest::readFile(settingsFile()), before);
    EXPECT_EQ(record("remap_mgba").time, 800);
    // The next collect sends it on with the pulled time.
    EXPECT_NE(app.collectSettingsForSync().find("#set\tremap_mgba\t" + kLayout + "\t800\n"),
              std::string::npos);
}

// The line wins on time, 500 against 0, but no theme has that id. The current theme's empty id is
// recorded at 7000, later than the pulled 500, so it wins over the unknown id when it is next
// compared.
TEST_F(SettingsSyncTest, AnUnknownPulledThemeIsStampedBackWithTheCurrentOne) {
    settle();
    now = 7000;
    EXPECT_TRUE(app.applySyncedSettings({"#set\ttheme\tnosuch\t500"}));
    EXPECT_EQ(app.themeIndex, 0);
    EXPECT_TRUE(qxtest::readFile(settingsFile()).starts_with("theme = \n"));
    EXPECT_EQ(record("theme").value, "");
    EXPECT_EQ(record("theme").time, 7000);
}

TEST_F(SettingsSyncTest, APulledThemeWhoseFontsFailKeepsTheCurrentTheme) {
    settle();
    now = 7000;
    // Without SDL_ttf started no font opens, so applying the pulled theme fails.
    EXPECT_TRUE(app.applySyncedSettings({"#set\ttheme\tdusk\t500", "#set\tlayout\t1\t500"}));
    EXPECT_EQ(app.themeIndex, 0);
    EXPECT_EQ(app.screenSize, ScreenSize::Handheld);
    EXPECT_TRUE(qxtest::readFile(settingsFile()).starts_with("theme = \n"));
    EXPECT_EQ(record("theme").time, 7000);
}

TEST_F(SettingsSyncTest, AFailedWriteLeavesTheOldRecords) {
    settle();
    const std::string before = qxtest::readFile(syncFile());
    // The temporary name is taken by a folder that can't be removed: only this file's save
    // fails, settings.ini is written as usual.
    qxtest::writeFile(syncFile() + ".tmp/keep", "");
    now = 8000;
    app.audio.soundsOn = false;
    app.saveSettings();
    EXPECT_EQ(qxtest::readFile(syncFile()), before);
    EXPECT_TRUE(qxtest::pathExists(syncFile() + ".tmp/keep"));
    // The records the account would get still carry the time of the change.
    EXPECT_NE(app.collectSettingsForSync().find("#set\tsounds\tfalse\t8000\n"), std::string::npos);
}

TEST_F(SettingsSyncTest, RecordsFileToleratesCrLfAndSkipsLinesWithoutTwoTabs) {
    qxtest::writeFile(syncFile(),
                      "sounds\tfalse\t300\r\nbroken line\r\nview\t1\r\nlayout\t2\tx\r\n"
                      "sounds\ttrue\t400\n" +
                          std::string(600, 'k') + "\n");
    // Two records remain. The second sounds line replaces the first, and layout is kept with time
    // 0 because x is not a number. The view line has one tab, and the broken line and the 600
    // letters have none, so those three are dropped.
    const SyncedSettings records = loadSettingsSync();
    ASSERT_EQ(records.count("sounds"), 1u);
    EXPECT_EQ(records.at("sounds").value, "true");
    EXPECT_EQ(records.at("sounds").time, 400);
    EXPECT_EQ(records.at("layout").time, 0);
    EXPECT_EQ(records.count("view"), 0u);
    EXPECT_EQ(records.size(), 2u);
}

}  // namespace
