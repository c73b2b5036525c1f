#pragma once
// Steps the end-to-end tests share to start a game: the RetroArch configuration that needs no
// screen, sound or pad, a test that runs itself again inside a D-Bus session (Linux), an
// emulator that crashes after a game of a given length, and the keys from the home screen to a
// game that has ended.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/platform_names.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/tiny_roms.h"
#include "tests/support/ui_driver.h"

namespace qxtest {

// Null drivers: RetroArch needs no screen, sound or pad to load and run the content.
inline const char* const kRetroArchConfig =
    "video_driver = \"null\"\naudio_driver = \"null\"\n"
    "input_driver = \"null\"\njoypad_driver = \"null\"\n"
    "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\n";

// A system with the one game Short Game.bin, whose emulator <app>/emus/retroarch (retroarch.exe
// on Windows) is the crashing stand-in; its game lasts `seconds` by the test build's wall clock.
// The environment that tells the program, and so the stand-in, of that clock and that length.
inline std::map<std::string, std::string> writeACrashingEmulator(UiDriver& driver, int seconds) {
    const std::string emulator = std::string("emus/retroarch") + platform::kProgramSuffix;
    driver.writeAppFile(emulator);
    std::filesystem::copy_file(testProgram("crashing_emulator"), driver.app() + "/" + emulator,
                               std::filesystem::copy_options::overwrite_existing);
    driver.writeSystems("Test System | sdmc:/roms/test | sdmc:/" + emulator +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    const std::string wallClock = driver.app() + "-wall-clock";
    const std::string played = driver.app() + "-played";
    writeFile(wallClock, "0");
    writeFile(played, std::to_string(seconds));
    return {{"QUORVEX_TEST_WALL_CLOCK", wallClock}, {"QX_PLAY_SECONDS", played}};
}

#ifndef _WIN32
// RetroArch aborts without a D-Bus session. Outside one, runs the named test of this program
// again inside a fresh session and returns true: the caller then returns at once, its result
// being the inner run's.
inline bool ranInsideDbusSession(const std::string& test) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    char self[4096] = {};
    EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const ChildResult result =
        runChild({"/usr/bin/dbus-run-session", "--", self, "--gtest_filter=" + test}, {}, 300);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    return true;
}
#endif

// From the home screen with its first system selected: opens it and starts its selected game,
// until the session has closed for it. `logged` (when given) gets the log's length before the
// first key.
inline void startFirstSystemsGame(UiDriver& driver, const std::string& name,
                                  size_t* logged = nullptr) {
    // The selected system card's ring, in the built-in theme's selection colour.
    const Rgb ring{204, 119, 255};
    const Screenshot home = screenShowing(
        driver, name + "-home", [&](const Screenshot& s) { return near(s.at(478, 380), ring); },
        300, 100);
    ASSERT_TRUE(home.ok() && near(home.at(478, 380), ring));
    const size_t before = driver.log().size();
    if (logged) *logged = before;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.screenshotChangedAt(name + "-games", home, 478, 380).ok());
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("launching", 300, before));
    ASSERT_TRUE(driver.waitForLog("Quorvex closed (0), starting a game", 300, before));
}

// startFirstSystemsGame, then waits until the game has ended and session number `sessions` + 1
// runs its frame loop.
inline void launchFirstSystemsGame(UiDriver& driver, int sessions, const std::string& name) {
    size_t logged = 0;
    startFirstSystemsGame(driver, name, &logged);
    if (::testing::Test::HasFatalFailure()) return;
    // The next session starts its frame loop once the game has ended.
    driver.waitForLog("main loop starting", 300, logged);
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), sessions + 1) << driver.log();
    driver.screenshot(name + "-back");
}

}  // namespace qxtest
