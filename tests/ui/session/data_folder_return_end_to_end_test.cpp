// The data folder on a drive that is pulled while the session runs and plugged back: the drive
// comes back with files of its own (another machine used it meanwhile, and a drive mounted anew
// has new files to the system). The session takes the folder's locks again before anything
// else, leaves it alone when another launcher took it meanwhile, and reads every file again with
// only its own changes on top. Linux: the drive is a bind mount, on the data folder's own path
// and on its parent (the tests run as root; they skip where mounts aren't permitted); Windows: a
// drive letter, which comes back showing a copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/drive_slot.h"
#include "tests/support/library_records.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/usage_stats_steps.h"

namespace fs = std::filesystem;

namespace {

// Where the drive is: on the data folder's own path, as the root of a stick holding a portable
// install (Linux), or on its parent, the data folder being one of its folders (Linux: a mount on
// the folder above the app folder; Windows: a drive letter that shows it, the program started
// from there).
enum class MountAt { ownPath, parent };

#ifdef _WIN32
const MountAt kMounts[] = {MountAt::parent};
#else
const MountAt kMounts[] = {MountAt::parent, MountAt::ownPath};
#endif

const char* mountName(MountAt at) {
    return at == MountAt::ownPath ? "the drive on the data folder's own path"
                                  : "the drive that holds the data folder";
}

// The data folder's drive. Made before the program starts; the program's log stays readable
// (the driver follows it on the drive as it was plugged first) while the drive is away and after
// it is back.
class Drive {
public:
    Drive(qxtest::UiDriver& driver, MountAt at)
        : driver_(driver),
          root_(fs::path(driver.app()).parent_path().string()),
#ifdef _WIN32
          stick_(driver.app()),
#else
          stick_(root_ + "/stick"),
#endif
          slot_(at == MountAt::ownPath ? driver.app() : root_ + "/media") {
        if (!slot_.ready()) {
            unplugged_ = slot_.why();
            return;
        }
#ifdef _WIN32
        // The letter shows the folder that holds the app folder.
        (void)at;
        EXPECT_TRUE(slot_.plug(root_)) << slot_.why();
        programFolder_ = slot_.path() + "\\app";
        driver.startFrom(programFolder_);
#else
        programFolder_ = driver.app();
        if (at == MountAt::ownPath) {
            fs::rename(driver.app(), stick_);
            fs::create_directories(driver.app());
        } else {
            // A folder of the drive's, which the app folder's path leads to.
            fs::create_directories(stick_);
            fs::rename(driver.app(), stick_ + "/app");
            fs::create_symlink("media/app", driver.app());
            inStick_ = "/app";
        }
        EXPECT_TRUE(slot_.plug(stick_)) << slot_.why();
        driver.readLogAt(stick_ + inStick_ + "/config/quorvex/logs/halvorn.log");
#endif
    }

    // Why no drive can be plugged here (no mounts are permitted), or empty.
    const std::string& why() const {
        return unplugged_;
    }
    // The program's folder as the program is started from it: on the drive.
    const std::string& programFolder() const {
        return programFolder_;
    }

    // The drive is pulled.
    void pull() {
        EXPECT_TRUE(slot_.pull()) << slot_.why();
    }

    // A copy of what the drive held (files new to the system, as on a drive mounted anew), with
    // `elsewhere` done to the app folder in it, as another machine leaves it.
    std::string leftElsewhere(const std::function<void(const std::string& app)>& elsewhere) {
        const std::string again = stick_ + "-again";
        fs::copy(stick_, again, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        elsewhere(again + inStick_);
        return again;
    }
    // The copy plugged back, whole at once.
    void plugIn(const std::string& copy) {
#ifdef _WIN32
        // The copy takes the app folder's place under the letter; the log the program writes on
        // to goes with the folder it was opened in.
        const std::string first = stick_ + "-first";
        fs::rename(driver_.app(), first);
        driver_.readLogAt(first + "/config/quorvex/logs/halvorn.log");
        fs::rename(copy, driver_.app());
        EXPECT_TRUE(slot_.plug(root_)) << slot_.why();
#else
        EXPECT_TRUE(slot_.plug(copy)) << slot_.why();
#endif
    }
    void plugBack(const std::function<void(const std::string& app)>& elsewhere) {
        plugIn(leftElsewhere(elsewhere));
    }
    // The app folder below the drive's root.
    const std::string& appInDrive() const {
        return inStick_;
    }

private:
    qxtest::UiDriver& driver_;
    std::string root_;
    std::string stick_;  // what the drive holds while it is plugged first
    qxtest::DriveSlot slot_;
    std::string unplugged_;
    std::string inStick_;  // the app folder below the drive's root
    std::string programFolder_;
};

const char* const kAwayToast =
    "test build: toast The data folder can't be reached (a drive unplugged?): your changes are "
    "kept and saved once it is back";

// The value of a key of a settings.ini, empty when it has none.
std::string setting(const std::string& file, const std::string& key) {
    const std::map<std::string, std::string> values = platform::iniValues(qxtest::readFile(file));
    const auto value = values.find(key);
    return value != values.end() ? value->second : "";
}

const std::string kOtherKey = "sdmc:/roms/test/Other Game.bin";

// Another machine's session on the drive: the played game from 7 to 10 plays and 9,000 s, a
// game new to the records with 4 plays, the other game's favourite kept, and sounds turned off.
void anotherMachinesPlays(const std::string& app) {
    qxtest::writeFile(app + "/config/quorvex/library.tsv",
                      "sdmc:/roms/test/Gone.bin\t1\t\t0\t0\t0\t0\n" + kOtherKey +
                          "\t0\t\t1600000500\t4\t0\t0\t0\t400\n" + qxtest::kPlayedKey +
                          "\t0\t\t1600000900\t10\t0\t0\t0\t9000\n");
    const std::string settings = app + "/config/quorvex/settings.ini";
    qxtest::writeFile(settings, qxtest::readFile(settings) + "sounds = false\n");
}

// At home, the drive pulled: a favourite set (the records' save is what finds the folder away)
// and a setting changed; meanwhile another machine plays on the drive and changes a setting.
// Once it is back, the records and the settings are the other machine's with this session's
// changes on top.
TEST(DataFolderReturnEndToEnd, FilesWrittenElsewhereMeanwhileAreKeptWithThisSessionsChangesOnTop) {
    for (const MountAt at : kMounts) {
        SCOPED_TRACE(mountName(at));
        qxtest::UiDriver driver(qxtest::testBuild());
        qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
        Drive drive(driver, at);
        if (!drive.why().empty()) GTEST_SKIP() << drive.why();
        ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
        ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

        drive.pull();
        // Into the system's games, its first game's options, the favourite on, closed: saved.
        driver.pressKey("Return");
        driver.pressKey("y");
        driver.pressKey("Return");
        driver.pressKey("Escape");
        ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
        driver.pressKey("Escape");
        qxtest::turnUsageStatsOn(driver);

        drive.plugBack(anotherMachinesPlays);
        EXPECT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();
        EXPECT_EQ(driver.stop(), 0);
        const std::string config = driver.configFolder();
        const std::vector<std::string> played = qxtest::libraryRecord(config, qxtest::kPlayedKey);
        ASSERT_GT(played.size(), qxtest::kPlaySecondsColumn)
            << qxtest::readFile(config + "/library.tsv");
        EXPECT_EQ(played[qxtest::kPlaysColumn], "10");
        EXPECT_EQ(played[qxtest::kPlaySecondsColumn], "9000");
        EXPECT_EQ(played[qxtest::kFavColumn], "1") << driver.log();
        EXPECT_EQ(qxtest::libraryField(config, kOtherKey, qxtest::kPlaysColumn), "4");
        EXPECT_EQ(qxtest::libraryField(config, "sdmc:/roms/test/Gone.bin", qxtest::kFavColumn),
                  "1");
        EXPECT_EQ(setting(config + "/settings.ini", "sounds"), "false");
        EXPECT_EQ(setting(config + "/settings.ini", "usage_stats"), "true");
    }
}

// A system whose one game lasts 70 s (the crashing stand-in), with 7 plays and 2 hours in
// library.tsv; the environment that runs it and holds the program after the game until the file
// QUORVEX_TEST_HOLD_AFTER_GAME names is there.
std::map<std::string, std::string> aGameOf70Seconds(qxtest::UiDriver& driver) {
    std::map<std::string, std::string> environment = qxtest::writeACrashingEmulator(driver, 70);
    driver.writeAppFile("config/quorvex/library.tsv",
                        qxtest::kPlayedKey + "\t0\t\t1600000000\t7\t0\t0\t0\t7200\n");
    environment["ASAN_OPTIONS"] = "detect_leaks=0";
    environment["QUORVEX_TEST_HOLD_AFTER_GAME"] =
        fs::path(driver.app()).parent_path().string() + "/release";
    return environment;
}

// Starts the program and the game, until the program holds after it.
void playUntilHeld(qxtest::UiDriver& driver,
                   const std::map<std::string, std::string>& environment) {
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    driver.pressKey("Return");
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("test build: held after the game")) << driver.log();
}

// The drive pulled during a game of 70 s: its launch was saved before it, its play time waits,
// and is added to what another machine left on the drive meanwhile once it is back.
TEST(DataFolderReturnEndToEnd, APlayThatWaitedIsAddedToThePlaysMadeElsewhereMeanwhile) {
    for (const MountAt at : kMounts) {
        SCOPED_TRACE(mountName(at));
        qxtest::UiDriver driver(qxtest::testBuild());
        const std::map<std::string, std::string> environment = aGameOf70Seconds(driver);
        Drive drive(driver, at);
        if (!drive.why().empty()) GTEST_SKIP() << drive.why();
        playUntilHeld(driver, environment);
        if (::testing::Test::HasFatalFailure()) return;

        drive.pull();
        qxtest::writeFile(environment.at("QUORVEX_TEST_HOLD_AFTER_GAME"), "");
        ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
        drive.plugBack(anotherMachinesPlays);
        EXPECT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();
        EXPECT_EQ(driver.stop(), 0);
        const std::string config = driver.configFolder();
        // The launch was counted in the file before the game, which the other machine's 10
        // include.
        EXPECT_EQ(qxtest::libraryField(config, qxtest::kPlayedKey, qxtest::kPlaysColumn), "10")
            << qxtest::readFile(config + "/library.tsv");
        // The game's 70 s, and the moment its end took.
        const int seconds = std::atoi(
            qxtest::libraryField(config, qxtest::kPlayedKey, qxtest::kPlaySecondsColumn).c_str());
        EXPECT_GE(seconds, 9070);
        EXPECT_LE(seconds, 9075);
        EXPECT_EQ(qxtest::libraryField(config, kOtherKey, qxtest::kPlaysColumn), "4");
        EXPECT_EQ(setting(config + "/settings.ini", "sounds"), "false");
    }
}

// Every file below a folder, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            files[fs::relative(item.path(), folder).generic_string()] =
                qxtest::readFile(item.path().string());
    }
    return files;
}

// Another install's drive in the place of this one's while a game runs: the next session reads
// none of its files (no systems, no records, no settings of its) and writes nothing there.
TEST(DataFolderReturnEndToEnd, AnotherInstallInItsPlaceIsNeitherReadNorWritten) {
    qxtest::UiDriver driver(qxtest::testBuild());
    const std::map<std::string, std::string> environment = aGameOf70Seconds(driver);
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    playUntilHeld(driver, environment);
    if (::testing::Test::HasFatalFailure()) return;

    drive.pull();
    // Another install: a mark of its own, its own systems and records.
    std::map<std::string, std::string> before;
    drive.plugBack([&](const std::string& app) {
        const std::string config = app + "/config/quorvex";
        qxtest::writeFile(config + "/data-folder-id.txt", "0123456789abcdef\n");
        qxtest::writeFile(config + "/systems.ini",
                          "Other System | sdmc:/roms/other | /bin/true | bin | rom | #808080\n");
        qxtest::writeFile(config + "/library.tsv",
                          "sdmc:/roms/other/Theirs.bin\t1\t\t0\t3\t0\t0\n");
        before = filesBelow(config);
    });
    const size_t held = driver.log().size();
    qxtest::writeFile(environment.at("QUORVEX_TEST_HOLD_AFTER_GAME"), "");
    // The next session up, its home saying why it has no systems.
    EXPECT_TRUE(driver.waitForLog("test build: home says ", 60, held)) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    const std::string log = driver.log();
    EXPECT_EQ(log.find("the data folder is back"), std::string::npos) << log;
    // Its one system wasn't read.
    EXPECT_EQ(log.find("1 systems", held), std::string::npos) << log;
    std::map<std::string, std::string> after = filesBelow(driver.configFolder());
    // Its log is the one file of its that another program (its own launcher) writes: this
    // one writes on to its own, on the drive that went.
    for (auto* files : {&before, &after}) {
        for (auto file = files->begin(); file != files->end();)
            file = file->first.starts_with("logs/") ? files->erase(file) : std::next(file);
    }
    EXPECT_EQ(after, before);
}

// A second launcher on the program's own folder, started from the drive.
std::vector<std::string> secondLauncher(const Drive& drive) {
#ifdef _WIN32
    return {drive.programFolder() + "\\Quorvex.exe"};
#else
    return {drive.programFolder() + "/quorvex"};
#endif
}

std::map<std::string, std::string> secondLaunchersEnvironment(const qxtest::UiDriver& driver) {
    return {{"DISPLAY", driver.display()},
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ASAN_OPTIONS", "detect_leaks=0"}};
}

// Once the folder is back the session holds it again: a second start on it is refused, and the
// change made while it was away is saved.
TEST(DataFolderReturnEndToEnd, ASecondStartOnTheFolderBackIsRefused) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

    drive.pull();
    qxtest::turnUsageStatsOn(driver);
    ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
    drive.plugBack([](const std::string&) {});
    ASSERT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();

    const qxtest::ChildResult second = qxtest::runChild(
        secondLauncher(drive), secondLaunchersEnvironment(driver), 60, drive.programFolder());
    EXPECT_TRUE(second.exited && second.exitCode == 1) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos) << second.output;
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(setting(driver.configFolder() + "/settings.ini", "usage_stats"), "true");
}

#ifndef _WIN32
// Another launcher started on the drive while this one saw it away (an automounter put it at
// another path first): once the drive is back at this one's path too, this one leaves it to the
// other, saves nothing there and says so. (On Windows the reclaim's refusal is shown by
// InstanceLockTest: a second path to one folder would need a second drive letter's volume.)
TEST(DataFolderReturnEndToEnd, ALauncherThatTookTheFolderMeanwhileKeepsItAndThisOneWritesNothing) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    // Made before the program starts, which then sees what is mounted there.
    qxtest::DriveSlot automount(fs::path(driver.app()).parent_path().string() + "/automount");
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

    drive.pull();
    qxtest::turnUsageStatsOn(driver);
    ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
    const std::string copy = drive.leftElsewhere([](const std::string&) {});
    ASSERT_TRUE(automount.plug(copy)) << automount.why();
    const std::string otherApp = automount.path() + drive.appInDrive();
    const std::string otherLog = otherApp + "/config/quorvex/logs/halvorn.log";
    // The other launcher on a display of its own, where no key of this test's goes.
    qxtest::UiDriver otherDisplay;
    ASSERT_TRUE(otherDisplay.startDisplay(1280, 720));
    std::map<std::string, std::string> environment = secondLaunchersEnvironment(driver);
    environment["DISPLAY"] = otherDisplay.display();
    const std::string settings = driver.configFolder() + "/settings.ini";
    bool looked = false;
    std::string settingsMeanwhile;
    const qxtest::ChildResult other =
        qxtest::runChild({otherApp + "/quorvex"}, environment, 240, otherApp, [&](pid_t pid) {
            if (looked || qxtest::readFile(otherLog).find("first frame shown") == std::string::npos)
                return;
            looked = true;
            drive.plugIn(copy);
            EXPECT_TRUE(driver.waitForLog("Quorvex is already running on it", 120)) << driver.log();
            // A look more, and the change held meanwhile: neither writes there.
            driver.pressKey("Escape");
            settingsMeanwhile = qxtest::readFile(settings);
            EXPECT_EQ(driver.stop(), 0);
            qxtest::killHard(pid);
        });
    ASSERT_TRUE(looked) << other.output;
    const std::string log = driver.log();
    EXPECT_NE(log.find("the data folder is back, but Quorvex is already running on it: this "
                       "session writes nothing there"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("test build: toast The data folder is back, but Quorvex is already running "
                       "on it: this session saves nothing there"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("the data folder is back: the session reads it again"), std::string::npos);
    // The held change went nowhere: not while the other launcher ran, nor at this one's quit.
    EXPECT_NE(settingsMeanwhile, "");
    EXPECT_EQ(settingsMeanwhile.find("usage_stats = true"), std::string::npos) << settingsMeanwhile;
    EXPECT_NE(setting(settings, "usage_stats"), "true");
}
#endif

}  // namespace
