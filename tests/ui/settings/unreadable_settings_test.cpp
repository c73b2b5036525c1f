// A settings.ini that is there but can't be read (held by another program, its permissions
// gone, a folder in its place) is not a missing one: the session runs on the defaults, says so
// once, never writes over the file, and saves again once it reads, without losing either the
// file's values or the session's changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/buttons.h"
#include "platform/text_utils.h"
#include "tests/support/test_folders.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif
#include "tests/support/unreadable_file.h"
#include "ui/overlays/settings_rows.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/session/job_results.h"
#include "ui/settings/display_options.h"

namespace {

using qxtest::readFile;

const char* const kUsersFile =
    "sounds = false\n"
    "crash_reports = false\n"
    "auto_update = false\n"
    "account_ask = never\n"
    "show_all = true\n";

#ifdef _WIN32
const char* const kHeldMessage =
    "Your settings can't be read: another program is using settings.ini. The defaults are used "
    "until they can be";
#else
const char* const kHeldMessage =
    "Your settings can't be read: permission denied. The defaults are used until they can be";
#endif

class UnreadableSettingsTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        ui::displayOptions = ui::DisplayOptions{};
        qxtest::writeFile(settingsFile(), kUsersFile);
    }
    void TearDown() override {
        ui::displayOptions = ui::DisplayOptions{};
        FoldersTest::TearDown();
    }
    std::string settingsFile() const { return data() + "/config/quorvex/settings.ini"; }
    std::string syncFile() const { return data() + "/config/quorvex/settings-sync.ini"; }
    // What the start says, then what a frame says about failed saves.
    std::string startMessage() {
        ui::tellUnreadableSettings(app);
        return frameMessage();
    }
    std::string frameMessage() {
        ui::takeSaveFailures(app);
        const std::string text = app.toastText;
        app.toastText.clear();
        return text;
    }

    ui::App app;
};

TEST_F(UnreadableSettingsTest, TheDefaultsRunUntilTheFileReadsAndNeitherSideIsLost) {
    {
        qxtest::UnreadableFile held(settingsFile());
        app.loadSettings();
        EXPECT_TRUE(app.settingsUnreadable());
        EXPECT_TRUE(app.audio.soundsOn);  // the defaults, privacy switches included
        EXPECT_TRUE(app.crashReports);
        EXPECT_FALSE(app.showAll);
        EXPECT_EQ(startMessage(), kHeldMessage);

        // A change of this session: not written while the file can't be read, and told no
        // second time, at the change or at the end of the session.
        app.skipBios = false;
        app.saveSettings();
        ui::retryFailedSaves(app);
        EXPECT_EQ(frameMessage(), "");
    }
    EXPECT_EQ(readFile(settingsFile()), kUsersFile);
    EXPECT_FALSE(qxtest::pathExists(syncFile()));

    // It reads again: the next save brings the file's values back under the session's change.
    ui::retryFailedSaves(app);
    EXPECT_FALSE(app.settingsUnreadable());
    EXPECT_FALSE(app.audio.soundsOn);
    EXPECT_FALSE(app.crashReports);
    const auto saved = platform::readIni(settingsFile());
    EXPECT_EQ(saved.at("sounds"), "false");
    EXPECT_EQ(saved.at("crash_reports"), "false");
    EXPECT_EQ(saved.at("auto_update"), "false");
    EXPECT_EQ(saved.at("account_ask"), "never");
    EXPECT_EQ(saved.at("show_all"), "true");
    EXPECT_EQ(saved.at("skip_bios"), "false");
    EXPECT_EQ(frameMessage(), "");
}

TEST_F(UnreadableSettingsTest, ARunsChangesGoFromSessionToSessionAndTheFileIsToldOfOnce) {
    {
        qxtest::UnreadableFile held(settingsFile());
        app.loadSettings();
        EXPECT_EQ(startMessage(), kHeldMessage);
        app.crashReports = false;
        app.textColour = 2;
        app.saveSettings();
        ui::retryFailedSaves(app);
        app.holdUnsavedSettings();

        // Each return from a game builds the session anew.
        ui::App next;
        next.settingsHeld = std::move(app.settingsHeld);
        next.loadSettings();
        EXPECT_FALSE(next.crashReports);
        EXPECT_EQ(next.textColour, 2);
        EXPECT_TRUE(next.audio.soundsOn);
        ui::tellUnreadableSettings(next);
        EXPECT_EQ(next.toastText, "");
        next.holdUnsavedSettings();
        app.settingsHeld = std::move(next.settingsHeld);
    }
    EXPECT_EQ(readFile(settingsFile()), kUsersFile);

    // Read once more, the file's values come back with the run's changes on top, saved.
    ui::App last;
    last.settingsHeld = std::move(app.settingsHeld);
    last.loadSettings();
    EXPECT_FALSE(last.crashReports);
    EXPECT_EQ(last.textColour, 2);
    EXPECT_FALSE(last.audio.soundsOn);
    const auto saved = platform::readIni(settingsFile());
    EXPECT_EQ(saved.at("crash_reports"), "false");
    EXPECT_EQ(saved.at("sounds"), "false");
    EXPECT_EQ(saved.at("show_all"), "true");
    EXPECT_EQ(saved.at("text_color"), ui::textColours[2].name);
    EXPECT_TRUE(last.settingsHeld.values.empty());

    // The next time it can't be read is told again.
    qxtest::UnreadableFile held(settingsFile());
    last.loadSettings();
    ui::tellUnreadableSettings(last);
    EXPECT_EQ(last.toastText, kHeldMessage);
}

// A run of sessions (each return from a game builds the App anew) while settings.ini can't be
// read, or reads but refuses a save, ends with the user's last choice in the file once it reads
// and takes a save, even where that choice is the default and the file said otherwise.
TEST_F(UnreadableSettingsTest, TheUsersLastChoiceEndsInTheFileEvenWhenItIsTheDefault) {
    enum class File { Unreadable, RefusesSaves };
    struct Session {
        File file;
        std::function<void(ui::App&)> change;
    };
    const auto usageStats = [](bool on) {
        return [on](ui::App& a) {
            a.usageStats = on;  // as the row does, saved at once
            a.saveSettings();
        };
    };
    // Menu sounds, turned off and on again before the overlay closes and saves.
    const auto soundsOffAndOn = [](ui::App& a) {
        ui::openSettings(a, 0);
        a.settingsRow = ui::SettingsRow::MenuSounds;
        for (int press = 0; press < 2; ++press)
            ui::settingsInputAt(a, ui::FrameInput{platform::kButtonA, {}}, 0);
        ui::settingsInputAt(a, ui::FrameInput{platform::kButtonB, {}}, 0);
    };
    const auto nothing = [](ui::App&) {};
    struct Case {
        const char* name;
        std::vector<Session> sessions;
        const char* key;
        const char* chosen;
    };
    const Case cases[] = {
        {"On then Off while unreadable",
         {{File::Unreadable,
           [&](ui::App& a) {
               usageStats(true)(a);
               usageStats(false)(a);
           }}},
         "usage_stats",
         "false"},
        {"On in one unreadable session, Off in the next",
         {{File::Unreadable, usageStats(true)}, {File::Unreadable, usageStats(false)}},
         "usage_stats",
         "false"},
        {"Off in a session whose save failed, the next one unreadable",
         {{File::RefusesSaves, usageStats(false)}, {File::Unreadable, nothing}},
         "usage_stats",
         "false"},
        {"sounds off and on again before a save",
         {{File::Unreadable, soundsOffAndOn}},
         "sounds",
         "true"},
    };
    const std::string file = std::string(kUsersFile) + "usage_stats = true\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::writeFile(settingsFile(), file);
        ui::HeldSettings held;
        for (const Session& session : c.sessions) {
            ui::App app;
            app.settingsHeld = std::move(held);
            {
                std::optional<qxtest::UnreadableFile> unreadable;
                // A folder in the place of the file that a save writes first.
                const std::string inTheWay = settingsFile() + ".tmp";
                if (session.file == File::Unreadable) {
                    unreadable.emplace(settingsFile());
                    ASSERT_TRUE(unreadable->held());
                } else {
                    std::filesystem::create_directory(inTheWay);
                }
                app.loadSettings();
                session.change(app);
                ui::retryFailedSaves(app);
                std::filesystem::remove(inTheWay);
            }
            EXPECT_EQ(readFile(settingsFile()), file);
            app.holdUnsavedSettings();
            held = std::move(app.settingsHeld);
        }
        ui::App last;
        last.settingsHeld = std::move(held);
        last.loadSettings();
        const auto saved = platform::readIni(settingsFile());
        EXPECT_EQ(saved.at(c.key), c.chosen);
        // The file's other values stay under the choice.
        EXPECT_EQ(saved.at("show_all"), "true");
        EXPECT_EQ(saved.at("crash_reports"), "false");
        EXPECT_TRUE(last.settingsHeld.values.empty());
    }
}

#ifndef _WIN32
TEST_F(UnreadableSettingsTest, ChangesAFullDiskKeptOutOfTheFileGoToTheNextSession) {
    app.loadSettings();
    {
        qxtest::FileSizeLimit full(16);
        app.skipBios = false;
        app.saveSettings();
        ui::retryFailedSaves(app);
        EXPECT_NE(app.settingsSaveError, 0);
    }
    app.holdUnsavedSettings();
    ui::App next;
    next.settingsHeld = std::move(app.settingsHeld);
    next.loadSettings();
    EXPECT_FALSE(next.skipBios);
    EXPECT_EQ(platform::readIni(settingsFile()).at("skip_bios"), "false");
    EXPECT_EQ(platform::readIni(settingsFile()).at("show_all"), "true");
}
#endif

TEST_F(UnreadableSettingsTest, WhileUnreadableTheAccountSyncNeitherStampsNorMerges) {
    qxtest::UnreadableFile held(settingsFile());
    app.loadSettings();
    // Collected from an unreadable file, every synced setting would travel as emptied.
    EXPECT_EQ(app.collectSettingsForSync(), "");
    EXPECT_FALSE(qxtest::pathExists(syncFile()));
    EXPECT_FALSE(app.applySyncedSettings({"#set\tshow_all\tfalse\t1800000000"}));
    EXPECT_FALSE(qxtest::pathExists(syncFile()));
    EXPECT_TRUE(app.settingsUnreadable());
}

TEST_F(UnreadableSettingsTest, AFolderInItsPlaceIsToldAndLeftUntilItIsGone) {
    std::filesystem::remove(settingsFile());
    qxtest::writeFile(settingsFile() + "/notes.txt", "mine");
    app.loadSettings();
    EXPECT_EQ(startMessage(),
              "Your settings can't be read: settings.ini is a folder. The defaults are used until "
              "they can be");
    app.showAll = true;
    app.saveSettings();
    EXPECT_EQ(readFile(settingsFile() + "/notes.txt"), "mine");
    EXPECT_EQ(app.settingsSaveError, 0);  // nothing was tried, so nothing failed
    // A failed save of the play records meanwhile is told all the same.
    qxtest::writeFile(data() + "/config/quorvex/library.tsv/in the way", "");
    app.library.entries["sdmc:/roms/gba/Game.gba"].plays = 1;
    EXPECT_FALSE(app.library.save());
    EXPECT_EQ(frameMessage(), "Your changes can't be saved: library.tsv is a folder");

    // Gone: a missing file is one not made yet, written at the next save.
    std::filesystem::remove_all(settingsFile());
    app.saveSettings();
    EXPECT_EQ(platform::readIni(settingsFile()).at("show_all"), "true");
    EXPECT_EQ(frameMessage(), "");
}

}  // namespace
