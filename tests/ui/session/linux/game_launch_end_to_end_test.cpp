// End to end: the real program on a private display, a system opened and a game started with
// real key presses, the emulator run and waited for, and the next UI session with the launch
// booked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/library_records.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/game_launch_steps.h"

namespace {

// The play record of the key in the app's library.tsv: {plays, quick_exits}, {-1, -1} if none.
std::pair<int, int> bookedRecord(const std::string& configFolder, const std::string& key) {
    const std::vector<std::string> fields = qxtest::libraryRecord(configFolder, key);
    if (fields.size() < 7) return {-1, -1};
    return {std::atoi(fields[qxtest::kPlaysColumn].c_str()),
            std::atoi(fields[qxtest::kQuickExitsColumn].c_str())};
}

// Opens the only system from home and presses A on its game, then waits for the emulator to
// have run and for the next session to come up.
void launchFromHome(qxtest::UiDriver& driver) {
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    qxtest::launchFirstSystemsGame(driver, 1, "1");
}

TEST(GameLaunchEndToEnd, RetroArchRunsTheRomAndTheNextSessionCountsIt) {
    const std::string retroarch = "/usr/bin/retroarch";
    const std::string core = std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access(retroarch.c_str(), X_OK) != 0 || access(core.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    if (qxtest::ranInsideDbusSession(
            "GameLaunchEndToEnd.RetroArchRunsTheRomAndTheNextSessionCountsIt")) {
        return;
    }

    qxtest::UiDriver driver;
    const std::string rom = "Test Game (USA) [b1].gba";
    driver.writeSystems(
        "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | #5A3C8C | "
        "core=mgba | args=--config=sdmc:/ra/ra.cfg --max-frames=30 --verbose "
        "--log-file=sdmc:/ra/ra.log\n");
    driver.writeSettings();
    driver.writeAppFile("roms/gba/" + rom, qxtest::tinyGbaRom());
    driver.writeAppFile("ra/ra.cfg", qxtest::kRetroArchConfig);
    // The program, and so RetroArch, joins the test's session bus.
    ASSERT_TRUE(
        driver.start({{"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}}));
    launchFromHome(driver);
    const std::string raLog = qxtest::readFile(driver.app() + "/ra/ra.log");
    EXPECT_NE(raLog.find("Loading content file: \"" + driver.app() + "/roms/gba/" + rom + "\""),
              std::string::npos)
        << raLog;
    EXPECT_EQ(driver.stop(), 0);

    EXPECT_EQ(bookedRecord(driver.configFolder(), "sdmc:/roms/gba/" + rom).first, 1);
    EXPECT_NE(qxtest::readFile(driver.configFolder() + "/cache/usage.tsv").find("retroarch\t1"),
              std::string::npos);
}

TEST(GameLaunchEndToEnd, AnEmulatorThatEndsAtOnceIsBookedAsAQuickExit) {
    qxtest::UiDriver driver;
    const std::string probe = driver.app() + "/probe.txt";
    driver.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    ASSERT_TRUE(driver.start({{"QX_PROBE_FILE", probe}}));
    launchFromHome(driver);
    EXPECT_EQ(driver.stop(), 0);

    EXPECT_NE(qxtest::readFile(probe).find("arg:" + driver.app() + "/roms/test/Short Game.bin\n"),
              std::string::npos);
    const auto [plays, quickExits] =
        bookedRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin");
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(quickExits, 1);
}

TEST(GameLaunchEndToEnd, AGamePlayedWhileLibraryTsvCantBeReadIsAddedToItOnceItReads) {
    qxtest::UiDriver driver;
    driver.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    const std::string key = "sdmc:/roms/test/Short Game.bin";
    const std::string records = driver.configFolder() + "/library.tsv";
    driver.writeAppFile("config/quorvex/library.tsv.away",
                        key + "\t0\t\t1600000000\t7\t0\t0\t0\t7200\n" +
                            "sdmc:/roms/test/Gone.bin\t1\t\t0\t0\t0\t0\n");
    // A folder in its place exists and can't be read; permission bits don't stop the root user
    // that runs the tests here.
    std::filesystem::create_directories(records + "/inside");
    ASSERT_TRUE(driver.start());
    launchFromHome(driver);
    EXPECT_NE(driver.log().find("library.tsv could not be read to its end; it is left as it is"),
              std::string::npos)
        << driver.log();
    EXPECT_TRUE(std::filesystem::is_directory(records + "/inside"));

    // It reads again before the end of the session, which adds the run's play to it.
    std::filesystem::remove_all(records);
    std::filesystem::rename(records + ".away", records);
    EXPECT_EQ(driver.stop(), 0);
    const std::vector<std::string> played = qxtest::libraryRecord(driver.configFolder(), key);
    ASSERT_GT(played.size(), qxtest::kPlaySecondsColumn) << qxtest::readFile(records);
    EXPECT_EQ(played[qxtest::kPlaysColumn], "8");
    EXPECT_EQ(played[qxtest::kQuickExitsColumn], "1");
    EXPECT_EQ(played[qxtest::kPlaySecondsColumn], "7200");
    EXPECT_EQ(
        qxtest::libraryField(driver.configFolder(), "sdmc:/roms/test/Gone.bin", qxtest::kFavColumn),
        "1");
    for (const auto& item : std::filesystem::directory_iterator(driver.configFolder()))
        EXPECT_EQ(item.path().filename().string().find("library.tsv."), std::string::npos);
}

}  // namespace
