// End to end: the real program on a private display, a system opened and a game started with
// real key presses, the emulator run and waited for, and the next UI session with the launch
// booked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "library/play_records.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/ui_driver.h"

namespace {

// The smallest ROM mGBA runs: a branch over the header, its fixed byte, an endless loop.
std::string tinyGbaRom() {
    std::string rom(512, '\0');
    const unsigned char branch[4] = {0x2E, 0x00, 0x00, 0xEA};
    const unsigned char loop[4] = {0xFE, 0xFF, 0xFF, 0xEA};
    rom.replace(0, 4, reinterpret_cast<const char*>(branch), 4);
    rom[0xB2] = static_cast<char>(0x96);
    rom.replace(0xC0, 4, reinterpret_cast<const char*>(loop), 4);
    return rom;
}

// How often the text holds `what`.
int occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The play record of the key in the app's library.tsv: {plays, quick_exits}, {-1, -1} if none.
std::pair<int, int> bookedRecord(const std::string& configFolder, const std::string& key) {
    const std::string table = platform::trim(qxtest::readFile(configFolder + "/library.tsv"));
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos) end = table.size();
        const auto fields = platform::splitFields(table.substr(start, end - start), '\t');
        if (fields.size() >= 7 && fields[0] == key) {
            return {std::atoi(fields[4].c_str()), std::atoi(fields[5].c_str())};
        }
        start = end + 1;
    }
    return {-1, -1};
}

// Opens the only system from home and presses A on its game, then waits for the emulator to
// have run and for the next session to come up.
void launchFromHome(qxtest::UiDriver& driver) {
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    // The selected system card's ring, in the built-in theme's selection colour.
    const qxtest::Rgb ring{204, 119, 255};
    qxtest::Screenshot home;
    for (int attempt = 0; attempt < 50; ++attempt) {
        home = driver.screenshot("1-home");
        if (home.ok() && qxtest::near(home.at(478, 380), ring)) break;
        usleep(100 * 1000);
    }
    ASSERT_TRUE(home.ok() && qxtest::near(home.at(478, 380), ring));
    driver.pressKey("Return");
    ASSERT_TRUE(driver.screenshotChangedAt("2-games", home, 478, 380).ok());
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("launching"));
    ASSERT_TRUE(driver.waitForLog("Quorvex closed (0), starting a game"));
    // The next session starts its frame loop once the game has ended.
    for (int i = 0; i < 600 && occurrences(driver.log(), "main loop starting") < 2; ++i) {
        usleep(100000);
    }
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
    driver.screenshot("3-back");
}

TEST(GameLaunchEndToEnd, RetroArchRunsTheRomAndTheNextSessionCountsIt) {
    const std::string retroarch = "/usr/bin/retroarch";
    const std::string core = std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access(retroarch.c_str(), X_OK) != 0 || access(core.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    // RetroArch aborts without a D-Bus session: the test runs itself again inside one.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const auto result = qxtest::runChild(
            {"/usr/bin/dbus-run-session", "--", self,
             "--gtest_filter=GameLaunchEndToEnd.RetroArchRunsTheRomAndTheNextSessionCountsIt"},
            {}, 300);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
        return;
    }

    qxtest::UiDriver driver;
    const std::string rom = "Test Game (USA) [b1].gba";
    driver.writeSystems(
        "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | #5A3C8C | "
        "core=mgba | args=--config=sdmc:/ra/ra.cfg --max-frames=30 --verbose "
        "--log-file=sdmc:/ra/ra.log\n");
    driver.writeSettings();
    driver.writeAppFile("roms/gba/" + rom, tinyGbaRom());
    // Null drivers: RetroArch needs no screen, sound or pad to load and run the content.
    driver.writeAppFile("ra/ra.cfg",
                        "video_driver = \"null\"\naudio_driver = \"null\"\n"
                        "input_driver = \"null\"\njoypad_driver = \"null\"\n"
                        "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\n");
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

}  // namespace
