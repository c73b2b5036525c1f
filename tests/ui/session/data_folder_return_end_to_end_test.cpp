// The data folder on a drive that is pulled while the session runs and plugged back, seen away
// or between two looks: the drive comes back with files of its own (another machine used it
// meanwhile, and a drive mounted anew has new files to the system). The session takes the
// folder's locks again before anything else, leaves it to another launcher that took it meanwhile
// until that one has quit, and reads every file again with only its own changes on top; its own
// files gone meanwhile are not made anew. Linux: the drive is a bind mount, on the data folder's
// own path and on its parent (the tests run as root; they skip where mounts aren't permitted);
// Windows: a drive letter, which comes back showing a copy.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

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
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"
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

// A copy of the drive as another launcher on it leaves the log: its own, begun anew, in place of
// the one this session wrote there before the drive went.
void withoutThisSessionsLog(const std::string& app) {
    fs::remove(app + "/config/quorvex/logs/halvorn.log");
}

// While the drive is pulled and plugged back, the program misses its looks at the data folder,
// as a busy machine does: Linux stops it (SIGSTOP) until it goes on (SIGCONT); Windows holds its
// clock, so that no look falls due.
void missTheLooks(qxtest::UiDriver& driver, bool missed) {
#ifdef _WIN32
    EXPECT_TRUE(driver.holdClock(missed));
#else
    EXPECT_EQ(::kill(driver.pid(), missed ? SIGSTOP : SIGCONT), 0);
#endif
}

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

// The program started, until its first frame.
void startTheProgram(qxtest::UiDriver& driver) {
    ASSERT_TRUE(driver.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
}

// At home, the drive pulled and a setting changed, which waits for it.
void changeASettingWhileAway(qxtest::UiDriver& driver, Drive& drive) {
    drive.pull();
    ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
    ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
}

// At home, the drive pulled: the system's first game made a favourite (the records' save is what
// finds the folder away) and a setting changed.
void chooseWhileAway(qxtest::UiDriver& driver, Drive& drive) {
    drive.pull();
    // Into the system's games, its first game's options, the favourite on, closed: saved.
    driver.pressKey("Return");
    driver.pressKey("y");
    driver.pressKey("Return");
    driver.pressKey("Escape");
    ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
    driver.pressKey("Escape");
    ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
}

// At home, the drive pulled: a favourite set and a setting changed; meanwhile another machine
// plays on the drive and changes a setting. Once it is back, the records and the settings are the
// other machine's with this session's changes on top.
TEST(DataFolderReturnEndToEnd, FilesWrittenElsewhereMeanwhileAreKeptWithThisSessionsChangesOnTop) {
    for (const MountAt at : kMounts) {
        SCOPED_TRACE(mountName(at));
        qxtest::UiDriver driver(qxtest::testBuild());
        qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
        Drive drive(driver, at);
        if (!drive.why().empty()) GTEST_SKIP() << drive.why();
        ASSERT_NO_FATAL_FAILURE(startTheProgram(driver));

        ASSERT_NO_FATAL_FAILURE(chooseWhileAway(driver, drive));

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

// The home screen's title, "Quorvex" in the theme's bold font.
bool sameTitle(const qxtest::Screenshot& a, const qxtest::Screenshot& b) {
    return !qxtest::changedIn(a, b, 112, 48, 200, 32);
}

// A game played while the drive is away: the session after it opens without the theme's fonts,
// which lie on the drive, and draws its words in the system font alone; once the drive is back,
// they come back with it.
TEST(DataFolderReturnEndToEnd, TheThemesFontsComeBackWithTheDrive) {
    qxtest::UiDriver driver(qxtest::testBuild());
    const std::map<std::string, std::string> environment = aGameOf70Seconds(driver);
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    const qxtest::Screenshot home = driver.screenshot("1-home");
    ASSERT_TRUE(home.ok());
    driver.pressKey("Return");
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("test build: held after the game")) << driver.log();

    drive.pull();
    qxtest::writeFile(environment.at("QUORVEX_TEST_HOLD_AFTER_GAME"), "");
    ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
    const qxtest::Screenshot away = qxtest::screenShowing(
        driver, "2-away", [&](const qxtest::Screenshot& shot) { return !sameTitle(shot, home); });
    EXPECT_FALSE(sameTitle(away, home)) << away.path;
    drive.plugBack([](const std::string&) {});
    EXPECT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();
    const qxtest::Screenshot back = qxtest::screenShowing(
        driver, "3-back", [&](const qxtest::Screenshot& shot) { return sameTitle(shot, home); });
    EXPECT_TRUE(sameTitle(back, home)) << back.path;
    EXPECT_EQ(driver.stop(), 0);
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
    ASSERT_NO_FATAL_FAILURE(startTheProgram(driver));

    ASSERT_NO_FATAL_FAILURE(changeASettingWhileAway(driver, drive));
    drive.plugBack([](const std::string&) {});
    ASSERT_TRUE(driver.waitForLog("the data folder is back", 120)) << driver.log();

    const qxtest::ChildResult second = qxtest::runChild(
        secondLauncher(drive), secondLaunchersEnvironment(driver), 60, drive.programFolder());
    EXPECT_TRUE(second.exited && second.exitCode == 1) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos) << second.output;
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(setting(driver.configFolder() + "/settings.ini", "usage_stats"), "true");
}

// The drive pulled and plugged back between two looks, as a loose stick or a hub reset does: its
// files are new, and the locks of the start lie on the ones that went. The session knows it by
// them, takes its locks again and reads the folder again, so that a second start on it is
// refused, and what it saves goes to the drive that is there.
TEST(DataFolderReturnEndToEnd, AStickReseatedBetweenTwoLooksIsClaimedAndReadAgain) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    ASSERT_NO_FATAL_FAILURE(startTheProgram(driver));

    missTheLooks(driver, true);
    drive.plugBack([](const std::string&) {});
    missTheLooks(driver, false);
    EXPECT_TRUE(
        driver.waitForLog("the data folder was taken away and put back since the last "
                          "look: the session takes it again",
                          120))
        << driver.log();
    ASSERT_TRUE(driver.waitForLog("the data folder is back: the session reads it again", 120))
        << driver.log();
    const qxtest::ChildResult second = qxtest::runChild(
        secondLauncher(drive), secondLaunchersEnvironment(driver), 60, drive.programFolder());
    EXPECT_TRUE(second.exited && second.exitCode == 1) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos) << second.output;

    ASSERT_NO_FATAL_FAILURE(qxtest::turnUsageStatsOn(driver));
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(setting(driver.configFolder() + "/settings.ini", "usage_stats"), "true");
}

// A quit while another launcher runs beside this one. Linux: Ctrl+Q. Windows: the close button
// of this one's window, as under Wine the other's window keeps the keyboard of the run's one
// desktop.
void quitBesideTheOther(qxtest::UiDriver& driver, pid_t other) {
#ifdef _WIN32
    (void)driver;
    EnumWindows(
        [](HWND window, LPARAM otherId) -> BOOL {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // The program's window is titled with its name and release ("Quorvex Halvorn").
            wchar_t title[64] = {};
            GetWindowTextW(window, title, 64);
            if (owner != static_cast<DWORD>(otherId) && IsWindowVisible(window) &&
                std::wstring(title).rfind(L"Quorvex", 0) == 0)
                PostMessageW(window, WM_CLOSE, 0, 0);
            return TRUE;
        },
        static_cast<LPARAM>(other));
#else
    (void)other;
    driver.pressKey("ctrl+q");
#endif
}

// Runs a second launcher on the data folder's drive (its program `program`, its log `otherLog`)
// until `meanwhile`, called with its id once it has shown its first frame and so holds the folder,
// has returned; then it is killed, as a launcher that ends lets the folder go.
void whileAnotherLauncherHoldsIt(const qxtest::UiDriver& driver, const std::string& program,
                                 const std::string& otherLog,
                                 const std::function<void(pid_t)>& meanwhile) {
    std::map<std::string, std::string> environment = secondLaunchersEnvironment(driver);
#ifdef _WIN32
    // Wine's own windows, on the run's one desktop.
    environment["SDL_VIDEODRIVER"] = "";
#else
    // On a display of its own, where no key of this test's goes.
    qxtest::UiDriver otherDisplay;
    ASSERT_TRUE(otherDisplay.startDisplay(1280, 720));
    environment["DISPLAY"] = otherDisplay.display();
#endif
    bool held = false;
    const qxtest::ChildResult other = qxtest::runChild(
        {program}, environment, 600, fs::path(program).parent_path().string(), [&](pid_t pid) {
            if (held || qxtest::readFile(otherLog).find("first frame shown") == std::string::npos)
                return;
            held = true;
            meanwhile(pid);
            qxtest::killHard(pid);
        });
    EXPECT_TRUE(held) << other.output;
}

const char* const kKeptOutToast =
    "test build: toast The data folder is back, but Quorvex is already running on it: your "
    "changes are kept and saved once that one has quit";

// The drive comes back while this session, which held a change for it, misses its looks, and
// another launcher starts on it first. This one leaves it to that one and writes nothing there;
// a quit asks, as while away; once that one has quit, this one takes the folder, reads it and
// saves what it held.
TEST(DataFolderReturnEndToEnd, ALauncherThatStartedOnTheStickFirstKeepsThisOneOutUntilItHasQuit) {
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    ASSERT_NO_FATAL_FAILURE(startTheProgram(driver));
    ASSERT_NO_FATAL_FAILURE(changeASettingWhileAway(driver, drive));

    missTheLooks(driver, true);
    drive.plugBack(withoutThisSessionsLog);
    const std::string settings = driver.configFolder() + "/settings.ini";
    std::string settingsMeanwhile;
    whileAnotherLauncherHoldsIt(
        driver, secondLauncher(drive)[0], driver.configFolder() + "/logs/halvorn.log",
        [&](pid_t other) {
            missTheLooks(driver, false);
            EXPECT_TRUE(driver.waitForLog(kKeptOutToast, 120)) << driver.log();
            quitBesideTheOther(driver, other);
            EXPECT_TRUE(driver.waitForLog(
                "test build: toast Your settings aren't saved: Quorvex is already running on the "
                "data folder. Quit that one and wait, or quit again to quit without saving",
                120))
                << driver.log();
            EXPECT_TRUE(driver.running());
            settingsMeanwhile = qxtest::readFile(settings);
        });
    // Nothing of this one's went there while the other ran.
    EXPECT_NE(settingsMeanwhile, "");
    EXPECT_EQ(settingsMeanwhile.find("usage_stats = true"), std::string::npos) << settingsMeanwhile;
    EXPECT_TRUE(driver.waitForLog("the data folder is back: the session reads it again", 120))
        << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(setting(settings, "usage_stats"), "true");
}

// While the drive was away, the session set a favourite and changed a setting; meanwhile, on
// another machine, library.tsv and settings.ini were deleted. Once it is back, both are files this
// run read that are gone: neither is made anew in its place, and a quit asks, as while away. Once
// they are put back (from a backup), a quit saves both changes on top of them; a second quit
// instead quits without saving, and still makes neither.
TEST(DataFolderReturnEndToEnd, OwnFilesDeletedElsewhereMeanwhileAreNotMadeAnewAndTheQuitAsks) {
    for (const bool putBack : {true, false}) {
        SCOPED_TRACE(putBack ? "put back, then a quit" : "a second quit");
        qxtest::UiDriver driver(qxtest::testBuild());
        qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
        const std::string records = qxtest::readFile(driver.configFolder() + "/library.tsv");
        Drive drive(driver, MountAt::parent);
        if (!drive.why().empty()) GTEST_SKIP() << drive.why();
        ASSERT_NO_FATAL_FAILURE(startTheProgram(driver));

        ASSERT_NO_FATAL_FAILURE(chooseWhileAway(driver, drive));
        drive.plugBack([](const std::string& app) {
            fs::remove(app + "/config/quorvex/library.tsv");
            fs::remove(app + "/config/quorvex/settings.ini");
        });
        ASSERT_TRUE(driver.waitForLog("the data folder is back: the session reads it again", 120))
            << driver.log();
        EXPECT_TRUE(driver.waitForLog(
            "test build: toast library.tsv couldn't be read: your plays are kept and saved once "
            "it can be",
            120))
            << driver.log();
        const std::string config = driver.configFolder();
        const size_t before = driver.log().size();
        driver.pressKey("ctrl+q");
        EXPECT_TRUE(driver.waitForLog(
            "test build: toast Your settings and the choices for 1 game aren't saved: library.tsv "
            "and settings.ini are gone from the data folder since they were read. Put them back, "
            "or quit again to quit without saving",
            120, before))
            << driver.log();
        EXPECT_TRUE(driver.running());

        if (putBack) {
            qxtest::writeFile(config + "/library.tsv", records);
            qxtest::writeFile(config + "/settings.ini", qxtest::kQuietSettings);
            EXPECT_EQ(driver.stop(), 0);
            EXPECT_EQ(qxtest::libraryField(config, qxtest::kPlayedKey, qxtest::kFavColumn), "1")
                << qxtest::readFile(config + "/library.tsv");
            EXPECT_EQ(qxtest::libraryField(config, qxtest::kPlayedKey, qxtest::kPlaysColumn), "7");
            EXPECT_EQ(setting(config + "/settings.ini", "usage_stats"), "true");
        } else {
            driver.pressKey("ctrl+q");
            EXPECT_EQ(driver.waitForExit(), 0);
            EXPECT_NE(driver.log().find("quit without saving your settings and the choices for 1 "
                                        "game: library.tsv and settings.ini are gone"),
                      std::string::npos)
                << driver.log();
            EXPECT_FALSE(qxtest::pathExists(config + "/library.tsv"));
            EXPECT_FALSE(qxtest::pathExists(config + "/settings.ini"));
        }
    }
}

#ifndef _WIN32
// Another launcher started on the drive while this one saw it away (an automounter put it at
// another path first), after this one played a game of another disk: once the drive is back at
// this one's path too, this one leaves it to the other and writes nothing there, and a quit
// asks; once the other has quit, this one takes the folder back and saves the play. (On Windows
// the same refusal is shown with the other launcher on the same drive letter, above.)
TEST(DataFolderReturnEndToEnd, ALauncherThatTookTheFolderMeanwhileKeepsItUntilItHasQuit) {
    qxtest::UiDriver driver(qxtest::testBuild());
    const std::string otherDisk = fs::path(driver.app()).parent_path().string() + "/other-disk";
    qxtest::writeFile(otherDisk + "/Far Game.bin", "x");
    driver.writeSystems("Far System | " + otherDisk + " | " +
                        qxtest::testProgram("quick_emulator") + " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    Drive drive(driver, MountAt::parent);
    if (!drive.why().empty()) GTEST_SKIP() << drive.why();
    // Made before the program starts, which then sees what is mounted there.
    qxtest::DriveSlot automount(fs::path(driver.app()).parent_path().string() + "/automount");
    ASSERT_NO_FATAL_FAILURE(startTheProgram(driver));

    drive.pull();
    ASSERT_TRUE(driver.waitForLog(kAwayToast, 60)) << driver.log();
    // The game of the other disk; the session after it opens on the folder that is away.
    driver.pressKey("Return");
    driver.pressKey("Return");
    ASSERT_TRUE(qxtest::waitUntil(
        [&] { return qxtest::occurrences(driver.log(), "main loop starting") == 2; },
        qxtest::kWaitLimit, std::chrono::milliseconds(50)))
        << driver.log();

    const std::string copy = drive.leftElsewhere(withoutThisSessionsLog);
    ASSERT_TRUE(automount.plug(copy)) << automount.why();
    const std::string otherApp = automount.path() + drive.appInDrive();
    const std::string library = driver.configFolder() + "/library.tsv";
    std::string libraryMeanwhile = "(not read)";
    whileAnotherLauncherHoldsIt(
        driver, otherApp + "/quorvex", otherApp + "/config/quorvex/logs/halvorn.log", [&](pid_t) {
            drive.plugIn(copy);
            EXPECT_TRUE(driver.waitForLog(kKeptOutToast, 120)) << driver.log();
            const size_t before = driver.log().size();
            driver.pressKey("ctrl+q");
            const std::string asked =
                " aren't saved: Quorvex is already running on the data folder. Quit that one and "
                "wait, or quit again to quit without saving";
            EXPECT_TRUE(driver.waitForLog(asked, 120, before)) << driver.log();
            const std::string log = driver.log();
            EXPECT_NE(log.find("plays of 1 game", before), std::string::npos) << log;
            EXPECT_TRUE(driver.running());
            libraryMeanwhile = qxtest::readFile(library);
        });
    EXPECT_EQ(libraryMeanwhile.find("Far Game.bin"), std::string::npos) << libraryMeanwhile;
    const std::string log = driver.log();
    EXPECT_NE(log.find("the data folder is back, but Quorvex is already running on it: this "
                       "session writes nothing there until that one has quit"),
              std::string::npos)
        << log;
    EXPECT_TRUE(driver.waitForLog("the data folder is back: the session reads it again", 120))
        << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(qxtest::libraryField(driver.configFolder(), otherDisk + "/Far Game.bin",
                                   qxtest::kPlaysColumn),
              "1")
        << qxtest::readFile(library);
}
#endif

}  // namespace
