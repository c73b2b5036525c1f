// A portable data folder on a stick that comes back at another path: on Linux another mount point
// (an automounter's /media/usb1 for the /media/usb0 of before), on Windows another drive letter.
// RetroArch's settings file, which the program wrote at the first path, is written again for the
// second at the start there, so that what the launch hands RetroArch names the data folder where
// it is now and the game's save lands in it. Linux runs Debian's RetroArch with its mGBA core;
// Windows the stand-in for the Store's RetroArch, which keeps the save where the settings file
// says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/platform_names.h"
#include "tests/support/drive_slot.h"
#include "tests/support/test_folders.h"
#include "tests/support/tiny_roms.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/game_launch_steps.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

TEST(RetroArchDataFolderEndToEnd, TheLaunchHandsRetroArchTheDataFolderWhereTheStickIsNow) {
    qxtest::UiDriver driver(qxtest::testBuild());
    std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    // The stick holds the folder above the app folder, which is the data folder.
    const std::string stick = fs::path(driver.app()).parent_path().string();
#if defined(_WIN32)
    const std::string program = std::string("emulators/retroarch/retroarch.exe");
    driver.writeAppFile(program);
    fs::copy_file(qxtest::testProgram("retroarch_saver"), driver.app() + "/" + program,
                  fs::copy_options::overwrite_existing);
    driver.writeSystems("Game Boy Advance | sdmc:/roms/gba | sdmc:/" + program +
                        " | gba | rom | #6A5ACD | args=-L cores/mgba_libretro.dll "
                        "--appendconfig=sdmc:/retroarch/quorvex.cfg\n");
    qxtest::DriveSlot first("");
    qxtest::DriveSlot second("");
    const auto appAt = [](const qxtest::DriveSlot& slot) { return slot.path() + "\\app"; };
#else
    const std::string core = std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access("/usr/bin/retroarch", X_OK) != 0 || access(core.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    if (qxtest::ranInsideDbusSession(
            "RetroArchDataFolderEndToEnd.TheLaunchHandsRetroArchTheDataFolderWhereTheStickIsNow")) {
        return;
    }
    driver.writeSystems(
        "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | #6A5ACD | core=mgba "
        "| args=--config=sdmc:/ra/ra.cfg --appendconfig=sdmc:/retroarch/quorvex.cfg "
        "--max-frames=30 --verbose --log-file=sdmc:/ra/ra.log\n");
    driver.writeAppFile("ra/ra.cfg", qxtest::kRetroArchConfig);
    // RetroArch keeps its own files, and those it can't keep where it is told, in a home of the
    // test's.
    const std::string home = stick + "/home";
    environment["DBUS_SESSION_BUS_ADDRESS"] = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    environment["HOME"] = home;
    environment["XDG_CONFIG_HOME"] = home + "/.config";
    qxtest::DriveSlot first(stick + "/media/usb0");
    qxtest::DriveSlot second(stick + "/media/usb1");
    const auto appAt = [](const qxtest::DriveSlot& slot) { return slot.path() + "/app"; };
#endif
    driver.writeSettings();
    driver.writeAppFile("roms/gba/zz_001.gba", qxtest::tinyGbaRom());
    if (!first.ready()) GTEST_SKIP() << first.why();
    if (!second.ready()) GTEST_SKIP() << second.why();
    const std::string savesFolder = driver.app() + "/retroarch/saves";
    const std::string config = driver.app() + "/retroarch/quorvex.cfg";

    // The stick where the slot shows it, the program started from there; the saves folder as
    // the program names it there.
    const auto startAt = [&](qxtest::DriveSlot& slot) {
        EXPECT_TRUE(slot.plug(stick)) << slot.why();
        driver.startFrom(appAt(slot));
        EXPECT_TRUE(driver.start(environment));
        EXPECT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
        return appAt(slot) + platform::kFolderSeparator + "retroarch" + platform::kFolderSeparator +
               "saves";
    };

    // Played at the first path: the settings file names it.
    const std::string firstSaves = startAt(first);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(qxtest::readFile(config).find("savefile_directory = \"" + firstSaves + "\"\n"),
              std::string::npos)
        << qxtest::readFile(config);
    ASSERT_NO_FATAL_FAILURE(qxtest::launchFirstSystemsGame(driver, 1, "1-first"));
    EXPECT_EQ(driver.stop(), 0);
#if defined(_WIN32)
    EXPECT_EQ(qxtest::readFile(savesFolder + "/zz_001.srm"), "played\n");
#else
    ASSERT_TRUE(qxtest::pathExists(savesFolder + "/zz_001.srm"));
    const std::string saved = qxtest::readFile(savesFolder + "/zz_001.srm");
#endif

    // The stick back at the other path: the next start writes the file anew for it, and the
    // game's save is read and written there.
    ASSERT_TRUE(first.pull()) << first.why();
    const std::string secondSaves = startAt(second);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(driver.log().find("retroarch/quorvex.cfg named the data folder at " + firstSaves +
                                ": it names " + secondSaves + " now"),
              std::string::npos)
        << driver.log();
    EXPECT_NE(qxtest::readFile(config).find("savefile_directory = \"" + secondSaves + "\"\n"),
              std::string::npos)
        << qxtest::readFile(config);
    ASSERT_NO_FATAL_FAILURE(qxtest::launchFirstSystemsGame(driver, 1, "2-second"));
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(driver.log().find("ended at once"), std::string::npos) << driver.log();
#if defined(_WIN32)
    EXPECT_EQ(qxtest::readFile(savesFolder + "/zz_001.srm"), "played\nplayed\n");
    EXPECT_EQ(qxtest::readFile(driver.app() + "/retroarch/states/zz_001.state"),
              "played\nplayed\n");
#else
    const std::string raLog = qxtest::readFile(driver.app() + "/ra/ra.log");
    EXPECT_EQ(raLog.find("is not a directory"), std::string::npos) << raLog;
    EXPECT_NE(raLog.find("Saved successfully to \"" + secondSaves + "/zz_001.srm\""),
              std::string::npos)
        << raLog;
    EXPECT_EQ(qxtest::readFile(savesFolder + "/zz_001.srm"), saved);
    EXPECT_EQ(qxtest::filesBelow(home + "/.config/retroarch/saves"),
              (std::map<std::string, std::string>{}));
#endif
}

}  // namespace
