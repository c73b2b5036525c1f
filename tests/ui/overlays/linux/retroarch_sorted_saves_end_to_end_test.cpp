// Rename all and its Undo (the test build's F5 and F6) over the saves that Debian's RetroArch 1.14
// writes itself, its Gambatte and mGBA cores run for real by the launcher on a private display:
// sorted by core (saves/Gambatte, saves/mGBA) and by content folder and core (saves/gb/Gambatte).
// A Game Boy game and a Game Boy Advance game of one name each take their own core's save along,
// the Game Boy line naming mGBA as its second core; an arcade core's folder, known by its name in
// Debian's libretro info ("FinalBurn Neo"), keeps its file. The launch notes each game's core in
// its journal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "library/fnv1a.h"
#include "platform/platform_names.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/test_folders.h"
#include "tests/support/tiny_roms.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/rename_steps.h"

namespace {

using Files = std::map<std::string, std::string>;

std::string systemLine(const std::string& name, const std::string& folder,
                       const std::string& extension, const std::string& cores) {
    return name + " | sdmc:/roms/" + folder + " | /usr/bin/retroarch | " + extension +
           " | rom | #6A5ACD | core=" + cores +
           " | args=--config=sdmc:/ra/ra.cfg --appendconfig=sdmc:/retroarch/quorvex.cfg "
           "--max-frames=30 --verbose --log-file=sdmc:/ra/" +
           folder + ".log\n";
}

TEST(RetroArchSortedSavesEndToEnd, EachGamesRealSaveFollowsItInRetroArchsCoreAndContentFolders) {
    const std::string cores = platform::kDebianLibretroFolder;
    for (const char* core : {"gambatte", "mgba"}) {
        if (access("/usr/bin/retroarch", X_OK) != 0 ||
            access((cores + "/" + core + "_libretro.so").c_str(), R_OK) != 0) {
            GTEST_SKIP() << "RetroArch or its " << core << " core is not installed";
        }
    }
    if (access("/usr/share/libretro/info/fbneo_libretro.info", R_OK) != 0) {
        GTEST_SKIP() << "Debian's libretro info is not installed";
    }
    if (qxtest::ranInsideDbusSession("RetroArchSortedSavesEndToEnd."
                                     "EachGamesRealSaveFollowsItInRetroArchsCoreAndContentFolders"))
        return;
    struct Sorting {
        const char* name;
        bool byContent;
    };
    for (const Sorting sorting :
         {Sorting{"by core", false}, Sorting{"by content and core", true}}) {
        SCOPED_TRACE(sorting.name);
        qxtest::UiDriver driver(qxtest::testBuild());
        // RetroArch keeps its own files in a home of the test's.
        const std::string home = driver.app() + "-home";
        const std::map<std::string, std::string> environment = {
            {"ASAN_OPTIONS", "detect_leaks=0"},
            {"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")},
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"}};
        driver.writeSettings();
        const std::string on = sorting.byContent ? "true" : "false";
        driver.writeAppFile("ra/ra.cfg", std::string(qxtest::kRetroArchConfig) +
                                             "sort_savefiles_enable = \"true\"\n"
                                             "sort_savestates_enable = \"true\"\n"
                                             "sort_savefiles_by_content_enable = \"" +
                                             on + "\"\nsort_savestates_by_content_enable = \"" +
                                             on + "\"\n");
        driver.writeAppFile("roms/gb/qx_0001.gb", qxtest::tinyGbRom());
        driver.writeAppFile("roms/gba/qx_0001.gba", qxtest::tinyGbaRom());
        driver.writeAppFile("roms/fbneo/qx_0001.zip", "an arcade game");
        const std::string dats = "config/quorvex/dats/";
        driver.writeAppFile(dats + "gb.dat",
                            "<?xml version=\"1.0\"?>\n<datafile>\n" +
                                qxtest::datRom("Pocket Loop 0001 (World).gb", qxtest::tinyGbRom()) +
                                "</datafile>\n");
        driver.writeAppFile(
            dats + "gba.dat",
            "<?xml version=\"1.0\"?>\n<datafile>\n" +
                qxtest::datRom("Pocket Loop Advance 0001 (World).gba", qxtest::tinyGbaRom()) +
                "</datafile>\n");
        const std::string gbFolder = sorting.byContent ? "gb/Gambatte" : "Gambatte";
        const std::string gbaFolder = sorting.byContent ? "gba/mGBA" : "mGBA";
        const std::string arcadeFolder =
            sorting.byContent ? "fbneo/FinalBurn Neo" : "FinalBurn Neo";
        driver.writeAppFile("retroarch/saves/" + arcadeFolder + "/qx_0001.srm", "arcade save");
        driver.writeAppFile("retroarch/states/" + gbaFolder + "/qx_0001.state1", "gba state");

        driver.writeSystems(systemLine("Game Boy", "gb", "gb", "gambatte;mgba") +
                            systemLine("Game Boy Advance", "gba", "gba", "mgba") +
                            systemLine("Arcade", "fbneo", "zip", "fbneo"));

        // Each game played once, RetroArch writing its save where its sorting puts it: the Game
        // Boy's system first on the home screen, then the Game Boy Advance's after the Recently
        // played that the first game opened.
        for (const bool gameBoy : {true, false}) {
            ASSERT_TRUE(driver.start(environment));
            ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
            if (!gameBoy) {
                driver.pressKey("Right");
                driver.pressKey("Right");
            }
            ASSERT_NO_FATAL_FAILURE(
                qxtest::launchFirstSystemsGame(driver, 1, gameBoy ? "1-gb" : "2-gba"));
            if (gameBoy) {
                EXPECT_EQ(driver.stop(), 0);
            }
        }
        const auto saves = [&] { return qxtest::filesBelow(driver.app() + "/retroarch/saves"); };
        const Files played = saves();
        const std::string gbSave = gbFolder + "/qx_0001.srm";
        const std::string gbaSave = gbaFolder + "/qx_0001.srm";
        ASSERT_EQ(played.count(gbSave), 1u) << qxtest::readFile(driver.app() + "/ra/gb.log");
        ASSERT_EQ(played.count(gbaSave), 1u) << qxtest::readFile(driver.app() + "/ra/gba.log");
        EXPECT_EQ(played.size(), 3u);
        const std::string journal = driver.configFolder() + "/journal/";
        EXPECT_EQ(
            qxtest::readFile(journal + library::fnv1aText("sdmc:/roms/gb/qx_0001.gb") + "/cores"),
            "gambatte\n");
        EXPECT_EQ(
            qxtest::readFile(journal + library::fnv1aText("sdmc:/roms/gba/qx_0001.gba") + "/cores"),
            "mgba\n");

        ASSERT_NO_FATAL_FAILURE(qxtest::openRenamePreview(driver, 3, "3-preview"));
        driver.pressKey("Return");
        ASSERT_TRUE(driver.waitForLog("test build: toast Renamed 2 files. Undo is in Settings\n"))
            << driver.log();
        // Each game's new name differs, so that a file that went with the other game shows.
        const std::string gbRenamed = "/Pocket Loop 0001 (World)";
        const std::string gbaRenamed = "/Pocket Loop Advance 0001 (World)";
        EXPECT_EQ(saves(), (Files{{gbFolder + gbRenamed + ".srm", played.at(gbSave)},
                                  {gbaFolder + gbaRenamed + ".srm", played.at(gbaSave)},
                                  {arcadeFolder + "/qx_0001.srm", "arcade save"}}));
        EXPECT_EQ(qxtest::filesBelow(driver.app() + "/retroarch/states"),
                  (Files{{gbaFolder + gbaRenamed + ".state1", "gba state"}}));

        driver.pressKey("F6");
        ASSERT_TRUE(driver.waitForLog("test build: toast Restored 2 file names\n")) << driver.log();
        EXPECT_EQ(saves(), played);
        EXPECT_EQ(qxtest::filesBelow(driver.app() + "/retroarch/states"),
                  (Files{{gbaFolder + "/qx_0001.state1", "gba state"}}));
        EXPECT_EQ(driver.stop(), 0);
    }
}

}  // namespace
