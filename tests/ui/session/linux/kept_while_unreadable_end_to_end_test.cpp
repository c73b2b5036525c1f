// End to end: what the user does while library.tsv or settings.ini is there but can't be read
// (its permission bits gone; the test's thread, and the program it starts, keep to them as an
// unprivileged user does) is kept: a rename waits for the records that must move with it, the
// settings changed go on to the next session and into the file once it reads, and a game that
// couldn't be saved is booked at the next start as long as it was played.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/library_records.h"
#include "tests/support/local_https.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/unreadable_file.h"
#include "tests/support/waits.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/settings_steps.h"

namespace {

using qxtest::renamePreviewShown;
using qxtest::Screenshot;
using qxtest::UiDriver;

const qxtest::Rgb kPanel = qxtest::kBuiltInPanel;

// Sanitized builds report blocks of a library unloaded before exit as leaks; see the other
// end-to-end tests. The picture servers are a port that refuses, so that the defaults' box art
// for new games reaches no one.
std::map<std::string, std::string> quietEnvironment() {
    std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    const std::string nowhere = "https://127.0.0.1:" + std::to_string(webtest::deadPort());
    for (const char* service : {"QUORVEX_SITE", "QUORVEX_GITHUB_API", "QUORVEX_GITHUB_RAW"})
        environment[service] = nowhere;
    return environment;
}

// The settings overlay's body left of its page column.
bool settingsShown(const Screenshot& shot) {
    return qxtest::showsColour(shot, 64, 300, kPanel, 4);
}

TEST(KeptWhileUnreadableEndToEnd, RenameAllAndItsUndoWaitForThePlayRecords) {
    UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Test System | sdmc:/roms/test | /bin/true | gba | rom | #2E3A87\n");
    driver.writeSettings();
    const std::string alpha = "alpha_game_(usa).gba", bravo = "bravo_game_(europe).gba";
    const std::string alphaBytes = "alpha bytes", bravoBytes = "bravo game bytes";
    driver.writeAppFile("roms/test/" + alpha, alphaBytes);
    driver.writeAppFile("roms/test/" + bravo, bravoBytes);
    driver.writeAppFile("config/quorvex/dats/test.dat",
                        "<?xml version=\"1.0\"?>\n<datafile>\n" +
                            qxtest::datRom("Alpha Game (USA).gba", alphaBytes) +
                            qxtest::datRom("Bravo Game (Europe).gba", bravoBytes) +
                            "</datafile>\n");
    const std::string records = "sdmc:/roms/test/" + alpha +
                                "\t1\t\t1700000000\t9\t0\t0\t0\t5000\t0\t0\t0\t0\t0\t\t0\t0\n" +
                                "sdmc:/roms/test/" + bravo +
                                "\t1\t\t1700000100\t4\t0\t0\t0\t900\t0\t0\t0\t0\t0\t\t0\t0\n";
    driver.writeAppFile("config/quorvex/library.tsv", records);
    const std::string recordsFile = driver.configFolder() + "/library.tsv";
    const auto recordsBefore = qxtest::libraryRecords(driver.configFolder());
    const auto files = [&] { return qxtest::filesBelow(driver.app() + "/roms/test"); };
    const auto namesBefore = files();

    std::optional<qxtest::UnreadableFile> held(recordsFile);
    ASSERT_TRUE(held->held());
    ASSERT_TRUE(driver.start(quietEnvironment()));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    driver.pressKey("F5");
    const Screenshot preview = qxtest::screenShowing(driver, "1-preview", renamePreviewShown);
    ASSERT_TRUE(renamePreviewShown(preview)) << preview.path;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog(
        "Files can't be renamed now: library.tsv can't be read, and its records must move with "
        "them"))
        << driver.log();
    EXPECT_EQ(files(), namesBefore);
    EXPECT_FALSE(qxtest::pathExists(driver.configFolder() + "/rename-undo.tsv"));

    // Once it reads, the same press renames both, and their records go with them.
    held.reset();
    driver.pressKey("Return");
    const std::string alphaKey = "sdmc:/roms/test/Alpha Game (USA).gba";
    const std::string bravoKey = "sdmc:/roms/test/Bravo Game (Europe).gba";
    ASSERT_TRUE(qxtest::waitUntil([&] {
        const auto moved = qxtest::libraryRecords(driver.configFolder());
        return moved.count(alphaKey) != 0 && moved.count(bravoKey) != 0;
    })) << qxtest::readFile(recordsFile);
    auto moved = qxtest::libraryRecords(driver.configFolder());
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[alphaKey], recordsBefore.at("sdmc:/roms/test/" + alpha));
    EXPECT_EQ(moved[bravoKey], recordsBefore.at("sdmc:/roms/test/" + bravo));
    const auto namesRenamed = files();
    EXPECT_EQ(namesRenamed.count("Alpha Game (USA).gba"), 1u);

    EXPECT_EQ(driver.stop(), 0);

    // Started while it can't be read, Undo waits the same way, and once it reads it brings the
    // names and records back whole.
    held.emplace(recordsFile);
    ASSERT_TRUE(held->held());
    ASSERT_TRUE(driver.start(quietEnvironment()));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    driver.pressKey("F6");
    ASSERT_TRUE(driver.waitForLog(
        "File names can't be restored now: library.tsv can't be read, and its records must move "
        "with them"))
        << driver.log();
    EXPECT_EQ(files(), namesRenamed);
    held.reset();
    driver.pressKey("F6");
    EXPECT_TRUE(qxtest::waitUntil([&] { return files() == namesBefore; }));
    EXPECT_TRUE(qxtest::waitUntil(
        [&] { return !qxtest::pathExists(driver.configFolder() + "/rename-undo.tsv"); }));
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(qxtest::libraryRecords(driver.configFolder()), recordsBefore);
}

TEST(KeptWhileUnreadableEndToEnd, ASettingChangedBeforeAGameIsSavedOnceTheFileReads) {
    UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    const std::string settingsFile = driver.configFolder() + "/settings.ini";
    std::optional<qxtest::UnreadableFile> held(settingsFile);
    ASSERT_TRUE(held->held());
    ASSERT_TRUE(driver.start(quietEnvironment()));
    ASSERT_TRUE(driver.waitForLog("on screen: Your settings can't be read")) << driver.log();

    // The text colour, the settings' second row.
    driver.pressKey("Tab");
    const Screenshot opened = qxtest::screenShowing(driver, "1-settings", settingsShown);
    ASSERT_TRUE(settingsShown(opened)) << opened.path;
    ASSERT_TRUE(qxtest::selectSettingsRow(driver, "Text color")) << driver.log();
    driver.pressKey("Right");
    driver.pressKey("Escape");
    const Screenshot closed = qxtest::screenShowing(
        driver, "2-closed", [](const Screenshot& s) { return !settingsShown(s); });
    ASSERT_FALSE(settingsShown(closed)) << closed.path;
    qxtest::launchFirstSystemsGame(driver, 1, "3");
    // Told once a run, not again on the return from the game.
    EXPECT_EQ(qxtest::occurrences(driver.log(), "on screen: Your settings can't be read"), 1)
        << driver.log();

    held.reset();
    EXPECT_EQ(driver.stop(), 0);
    const auto saved = platform::readIni(settingsFile);
    ASSERT_EQ(saved.count("text_color"), 1u) << qxtest::readFile(settingsFile);
    EXPECT_NE(saved.at("text_color"), "Theme");
    // The file's own values stay under the change.
    EXPECT_EQ(saved.at("crash_reports"), "false");
    EXPECT_EQ(saved.at("auto_update"), "false");
}

TEST(KeptWhileUnreadableEndToEnd, AGameThatCouldntBeSavedIsBookedAtTheNextStartAsLongAsItWas) {
    UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    // The stand-in emulator ends at once with the wall clock 300 s on: a game of 300 s.
    const std::string wallClock = driver.app() + "-wall-clock";
    const std::string emulator = driver.app() + "/five-minutes.sh";
    qxtest::writeFile(emulator, "#!/bin/sh\necho 300 > \"$QUORVEX_TEST_WALL_CLOCK\"\n");
    ASSERT_EQ(chmod(emulator.c_str(), 0755), 0);
    driver.writeSystems("Test System | sdmc:/roms/test | " + emulator + " | bin | rom | #2E3A87\n");
    qxtest::writeFile(wallClock, "0");
    std::map<std::string, std::string> environment = quietEnvironment();
    environment["QUORVEX_TEST_WALL_CLOCK"] = wallClock;
    const std::string recordsFile = driver.configFolder() + "/library.tsv";
    {
        qxtest::UnreadableFile held(recordsFile);
        ASSERT_TRUE(held.held());
        ASSERT_TRUE(driver.start(environment));
        ASSERT_TRUE(driver.waitForLog("first frame shown"));
        qxtest::launchFirstSystemsGame(driver, 1, "1");
        // Quit while it still can't be written.
        EXPECT_EQ(driver.stop(), 0);
    }
    EXPECT_EQ(qxtest::libraryField(driver.configFolder(), qxtest::kPlayedKey, qxtest::kPlaysColumn),
              "7");

    // Started again an hour later: the play of 300 s and its launch, once.
    qxtest::writeFile(wallClock, "3900");
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    EXPECT_EQ(driver.stop(), 0);
    const std::vector<std::string> played =
        qxtest::libraryRecord(driver.configFolder(), qxtest::kPlayedKey);
    ASSERT_GT(played.size(), qxtest::kPlaySecondsColumn) << qxtest::readFile(recordsFile);
    EXPECT_EQ(played[qxtest::kPlaysColumn], "8");
    EXPECT_EQ(played[qxtest::kQuickExitsColumn], "0");
    // The game's 300 s and what a loaded machine took around it, not the hour closed.
    const int seconds = std::stoi(played[qxtest::kPlaySecondsColumn]) - 7200;
    EXPECT_GE(seconds, 300);
    EXPECT_LT(seconds, 900);
    EXPECT_FALSE(qxtest::pathExists(driver.configFolder() + "/last-launch.txt"));
}

}  // namespace
