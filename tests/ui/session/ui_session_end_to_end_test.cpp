// Whole UI sessions of the real program on a private X display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/journal.h"
#include "library/play_records.h"
#include "platform/file_walk.h"
#include "platform/path_mapping.h"
#include "tests/support/library_records.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::pathExists;
using qxtest::UiDriver;

const std::string kSystems = "Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n";
const std::string kGameKey = "sdmc:/roms/test/Game One.bin";

// The journal sessions of a game in the app folder.
std::vector<library::Session> sessionsOf(const std::string& app, const std::string& key) {
    platform::platformSetFoldersForTest(app, app);
    std::vector<library::Session> sessions = library::listSessions(key);
    platform::platformSetFoldersForTest("", "");
    return sessions;
}

// A game launched once, as the launch left its record in the app folder.
void seedLaunchedGame(const std::string& app, const std::string& key) {
    platform::platformSetFoldersForTest(app, app);
    library::Library records;
    records.entries[key].plays = 1;
    records.save();
    platform::platformSetFoldersForTest("", "");
}

TEST(UiSessionEndToEnd, StartsBooksTheLastGameShowsAFrameAndClosesOnCtrlQ) {
    UiDriver ui;
    ui.writeSystems(kSystems);
    ui.writeSettings();
    ui.writeAppFile("roms/test/Game One.bin", "rom");
    seedLaunchedGame(ui.app(), kGameKey);
    // The runner's account of the game that has just ended, and the marker the launch left.
    ui.writeAppFile("config/quorvex/last-session.txt", "754\t" + kGameKey);
    ui.writeAppFile("config/quorvex/now-playing.txt", "Game One");
    ui.writeAppFile("config/quorvex/last-error.txt", "The emulator could not be started\r\nmore");
    // A backup newer than every file, so that no start-up backup is due: its panel, which comes
    // when the backup has gathered its files, would move the toast up from where the test looks.
    ui.writeAppFile("config/quorvex/backups/quorvex-backup-20990101-0000.zip", "");
    ASSERT_TRUE(ui.start());

    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    const std::string log = ui.log();
    for (const char* line :
         {"window open", "settings loaded, ", " systems, ", "main loop starting"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The first frame shows the built-in theme's background with the previous run's error
    // in the toast. Under Wine the frame reaches the display a moment after the program has
    // handed it over.
    const qxtest::Screenshot shot =
        qxtest::screenShowing(ui, "first-frame", [](const qxtest::Screenshot& taken) {
            return qxtest::near(taken.at(640, 2), qxtest::kBuiltInTop) && qxtest::toastShown(taken);
        });
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(qxtest::near(shot.at(640, 2), qxtest::kBuiltInTop)) << shot.path;
    EXPECT_TRUE(qxtest::toastShown(shot)) << shot.path;
    EXPECT_FALSE(pathExists(ui.configFolder() + "/last-error.txt"));

    EXPECT_EQ(ui.stop(), 0) << ui.log() << ui.output();
    EXPECT_NE(ui.log().find("Quorvex closed (0)"), std::string::npos) << ui.log();

    EXPECT_FALSE(pathExists(ui.configFolder() + "/now-playing.txt"));
    EXPECT_FALSE(pathExists(ui.configFolder() + "/last-session.txt"));
    EXPECT_EQ(qxtest::libraryField(ui.configFolder(), kGameKey, qxtest::kPlaySecondsColumn), "754")
        << qxtest::readFile(ui.configFolder() + "/library.tsv");
    const std::vector<library::Session> journal = sessionsOf(ui.app(), kGameKey);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].seconds, 754);
    EXPECT_EQ(journal[0].device, "PC");
}

// Whether the start-up backup is due is found by walking the saves, whose size the user
// controls: the first frame comes while that walk is held, and the backup follows once it goes.
TEST(UiSessionEndToEnd, TheFirstFrameDoesNotWaitForTheBackupDueTest) {
    UiDriver ui(qxtest::testBuild());
    ui.writeSystems(kSystems);
    ui.writeSettings();
    ui.writeAppFile("config/quorvex/saves/game.srm", "save");
    const std::string release = ui.app() + "/release-backup-due-test";
    ASSERT_TRUE(ui.start({{"QUORVEX_TEST_HOLD_BACKUP_DUE", release}}));
    ASSERT_TRUE(ui.waitForLog("test build: backup due test held")) << ui.log() << ui.output();
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    qxtest::writeFile(release, "");
    ASSERT_TRUE(ui.waitForLog("test build: backup due test released")) << ui.log();
    EXPECT_EQ(ui.stop(), 0) << ui.log() << ui.output();
    std::vector<std::string> archives;
    for (const std::string& name : platform::folderEntryNames(ui.configFolder() + "/backups")) {
        if (name.rfind("quorvex-backup-", 0) == 0) archives.push_back(name);
    }
    EXPECT_EQ(archives.size(), 1u) << ui.log();
}

TEST(UiSessionEndToEnd, AQuickExitIsBookedAndAnEmptyErrorLineShowsNothing) {
    UiDriver ui;
    ui.writeSystems(kSystems);
    ui.writeSettings();
    ui.writeAppFile("roms/test/Game One.bin", "rom");
    seedLaunchedGame(ui.app(), kGameKey);
    const long launched = static_cast<long>(time(nullptr)) - 10;
    ui.writeAppFile("config/quorvex/last-launch.txt",
                    std::to_string(launched) + "\t" + kGameKey + "\n");
    // An error file with an empty first line shows nothing and goes.
    ui.writeAppFile("config/quorvex/last-error.txt", "\r\nsecond line");
    ASSERT_TRUE(ui.start());
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    EXPECT_FALSE(qxtest::toastShown(ui.screenshot("no-toast")));
    EXPECT_FALSE(pathExists(ui.configFolder() + "/last-error.txt"));
    EXPECT_EQ(ui.stop(), 0) << ui.log();
    EXPECT_FALSE(pathExists(ui.configFolder() + "/last-launch.txt"));
    const std::vector<std::string> record = qxtest::libraryRecord(ui.configFolder(), kGameKey);
    ASSERT_GT(record.size(), qxtest::kPlaySecondsColumn);
    EXPECT_EQ(record[qxtest::kQuickExitsColumn], "1");
    EXPECT_EQ(record[qxtest::kPlaySecondsColumn], "0");
}

TEST(UiSessionEndToEnd, PlusEndsTheSession) {
    UiDriver ui;
    ui.writeSystems(kSystems);
    ui.writeSettings();
    ASSERT_TRUE(ui.start());
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    ui.pressKey("equal");
    EXPECT_EQ(ui.waitForExit(), 0) << ui.log();
    EXPECT_NE(ui.log().find("Quorvex closed (0)"), std::string::npos) << ui.log();
}

// Quitting while the game options are open keeps the change made in them, with its time: the
// overlay saves only when it closes, so the end of the loop closes it.
TEST(UiSessionEndToEnd, QuittingWithTheGameOptionsOpenKeepsTheirChange) {
    for (const char* quitKey : {"ctrl+q", "equal"}) {
        SCOPED_TRACE(quitKey);
        UiDriver ui;
        ui.writeSystems(kSystems);
        ui.writeSettings();
        ui.writeAppFile("roms/test/Game One.bin", "rom");
        ASSERT_TRUE(ui.start());
        ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
        const int top = 100, height = 540;
        const qxtest::Screenshot home = ui.screenshot("home");
        ui.pressKey("Return", 200);  // open the system
        const qxtest::Screenshot games =
            ui.screenshotChangedIn("games", home, 0, top, 1280, height);
        ui.pressKey("y", 200);  // the game options, on their first row: Favourite
        const qxtest::Screenshot options =
            ui.screenshotChangedIn("options", games, 0, top, 1280, height);
        ui.pressKey("Right", 200);
        ui.screenshotChangedIn("favourite", options, 0, top, 1280, height);
        EXPECT_NE(qxtest::libraryField(ui.configFolder(), kGameKey, qxtest::kFavColumn), "1")
            << "saved before closing";

        ui.pressKey(quitKey);
        EXPECT_EQ(ui.waitForExit(), 0) << ui.log();
        const std::vector<std::string> record = qxtest::libraryRecord(ui.configFolder(), kGameKey);
        ASSERT_GT(record.size(), qxtest::kFavChangedColumn)
            << qxtest::readFile(ui.configFolder() + "/library.tsv");
        EXPECT_EQ(record[qxtest::kFavColumn], "1");
        EXPECT_GT(std::atol(record[qxtest::kFavChangedColumn].c_str()), 0);
    }
}

// Without a display the program ends at once with 1 and says why on stderr, with SDL's reason
// when the driver asked for fails, and with its own when SDL has only its offscreen stand-in,
// whose window nobody would see.
TEST(UiSessionEndToEnd, NoDisplayEndsTheProgramWithOneAndSaysWhy) {
    // A display number that no X server serves.
    std::string dead;
    for (int n = 4321; n < 4400 && dead.empty(); ++n) {
        struct stat info;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &info) != 0 && stat(lock.c_str(), &info) != 0)
            dead = ":" + std::to_string(n);
    }
    ASSERT_FALSE(dead.empty());
    struct Case {
        std::string display;
        std::string driver;
        std::string said;
    };
    const Case cases[] = {
        {dead, "x11", "Can't open a window: "},
        {"", "", "Can't open a window: no display (DISPLAY is empty)\n"},
        {dead, "", "Can't open a window: no display (DISPLAY " + dead + " can't be opened)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DISPLAY " + c.display + ", SDL_VIDEODRIVER " + c.driver);
        UiDriver ui;
        ui.writeSystems(kSystems);
        // No Wayland compositor either.
        ASSERT_TRUE(ui.startWithoutDisplay({{"DISPLAY", c.display},
                                            {"SDL_VIDEODRIVER", c.driver},
                                            {"WAYLAND_DISPLAY", ""},
                                            {"XDG_RUNTIME_DIR", ""}}));
        EXPECT_EQ(ui.waitForExit(), 1) << ui.log() << ui.output();
        EXPECT_NE(ui.output().find(c.said), std::string::npos) << ui.output();
        const std::string log = ui.log();
        EXPECT_NE(log.find("couldn't open the window and fonts: "), std::string::npos) << log;
        EXPECT_NE(log.find("Quorvex closed (1)"), std::string::npos) << log;
        EXPECT_EQ(log.find("window open"), std::string::npos) << log;
    }
}

}  // namespace
