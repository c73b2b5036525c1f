// The Store's RetroArch in the running launcher on a private X display, on either system: a
// stand-in at its path keeps saves and states as RetroArch does, where the settings file that
// the system's line appends puts them. What it kept beside its program before moves into the
// data folder at the start, nothing written over; what can't move stays there, and Rename all
// and "Back up saves now" (the test build's F5 and F8) take it there as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/platform_names.h"
#include "tests/support/child_process.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/rename_steps.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

TEST(StoreRetroArchSavesEndToEnd, ItsSavesLandInTheDataFolderAndThoseBesideItFollowAndAreBackedUp) {
    qxtest::UiDriver driver(qxtest::testBuild());
    const std::string program =
        std::string("emulators/retroarch/retroarch") + platform::kProgramSuffix;
    driver.writeAppFile(program);
    std::filesystem::copy_file(qxtest::testProgram("retroarch_saver"), driver.app() + "/" + program,
                               std::filesystem::copy_options::overwrite_existing);
    // As the shipped line of the Windows edition starts it.
    driver.writeSystems("Game Boy Advance | sdmc:/roms/gba | sdmc:/" + program +
                        " | gba | rom | #6A5ACD | args=-L cores/mgba_libretro.dll "
                        "--appendconfig=sdmc:/retroarch/quorvex.cfg\n");
    driver.writeSettings();
    driver.writeAppFile("roms/gba/zz_001.gba", "one");
    driver.writeAppFile("roms/gba/zz_002.gba", "two");
    driver.writeAppFile("config/quorvex/dats/gba.dat",
                        "<?xml version=\"1.0\"?>\n<datafile>\n" +
                            qxtest::datRom("Renamed 001 (USA).gba", "one") +
                            qxtest::datRom("Renamed 002 (USA).gba", "two") + "</datafile>\n");
    // What an earlier RetroArch kept beside its program; zz_002's save has a namesake in the
    // data folder.
    driver.writeAppFile("emulators/retroarch/saves/zz_001.srm", "old save\n");
    driver.writeAppFile("emulators/retroarch/states/zz_001.state", "old state\n");
    driver.writeAppFile("emulators/retroarch/saves/zz_002.srm", "beside\n");
    driver.writeAppFile("retroarch/saves/zz_002.srm", "the data folder's\n");
    const auto below = [&](const std::string& folder) {
        return qxtest::filesBelow(driver.app() + "/" + folder);
    };

    ASSERT_TRUE(driver.start(kChildEnvironment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    EXPECT_NE(driver.log().find("RetroArch's saves and states beside its program: 2 moved into "
                                "the data folder's RetroArch folder, 1 stay where they are"),
              std::string::npos)
        << driver.log();
    EXPECT_EQ(below("emulators/retroarch/saves"), (Files{{"zz_002.srm", "beside\n"}}));
    EXPECT_EQ(below("retroarch/saves"),
              (Files{{"zz_001.srm", "old save\n"}, {"zz_002.srm", "the data folder's\n"}}));

    // The first game played: its save and state are the ones in the data folder.
    ASSERT_NO_FATAL_FAILURE(qxtest::launchFirstSystemsGame(driver, 1, "1-played"));
    EXPECT_EQ(below("retroarch/saves"),
              (Files{{"zz_001.srm", "old save\nplayed\n"}, {"zz_002.srm", "the data folder's\n"}}));
    EXPECT_EQ(below("retroarch/states"), (Files{{"zz_001.state", "old state\nplayed\n"}}));
    EXPECT_FALSE(qxtest::pathExists(driver.app() + "/emulators/retroarch/states/zz_001.state"));

    ASSERT_NO_FATAL_FAILURE(qxtest::openRenamePreview(driver, 2, "2-preview"));
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("test build: toast Renamed 2 files. Undo is in Settings"))
        << driver.log();
    EXPECT_EQ(driver.log().find("couldn't follow"), std::string::npos) << driver.log();
    EXPECT_EQ(below("retroarch/saves"), (Files{{"Renamed 001 (USA).srm", "old save\nplayed\n"},
                                               {"Renamed 002 (USA).srm", "the data folder's\n"}}));
    EXPECT_EQ(below("retroarch/states"),
              (Files{{"Renamed 001 (USA).state", "old state\nplayed\n"}}));
    EXPECT_EQ(below("emulators/retroarch/saves"), (Files{{"Renamed 002 (USA).srm", "beside\n"}}));

    // The backup takes the saves of both folders.
    driver.pressKey("F8");
    ASSERT_TRUE(driver.waitForLog("test build: toast Backed up")) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    const Files archives = below("config/quorvex/backups");
    ASSERT_FALSE(archives.empty());
    // The one asked for has the greatest name. The names of a zip's entries stand in it as they
    // are, after bytes of its headers.
    const std::string& archive = archives.rbegin()->second;
    const auto holds = [&](const std::string& entry) {
        for (size_t at = archive.find(entry); at != std::string::npos;
             at = archive.find(entry, at + 1)) {
            if (at == 0 || archive[at - 1] != '/') return true;
        }
        return false;
    };
    for (const char* entry :
         {"retroarch/saves/Renamed 001 (USA).srm", "retroarch/states/Renamed 001 (USA).state",
          "retroarch/saves/Renamed 002 (USA).srm",
          "emulators/retroarch/saves/Renamed 002 (USA).srm"}) {
        EXPECT_TRUE(holds(entry)) << entry;
    }
}

}  // namespace
