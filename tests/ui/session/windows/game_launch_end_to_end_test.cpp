// End to end on Windows: the program on Wine's display shows the home screen, opens a system
// with real key presses, starts a small Windows emulator that records its arguments and exits,
// and comes back with the launch booked; and the demo that ./run.sh --windows seeds launches its
// game in the demo emulator and counts it once that window is closed. Japanese, accented and
// emoji titles are drawn with their glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/unreadable_file.h"
#include "tests/support/waits.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"

namespace {

using qxtest::occurrences;

// The play record of the key in the app's library.tsv: {plays, quick_exits}, {-1, -1} if none.
std::pair<int, int> bookedRecord(const std::string& configFolder, const std::string& key) {
    const std::string table = platform::trim(qxtest::readFile(configFolder + "/library.tsv"));
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos) end = table.size();
        std::string line = table.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto fields = platform::splitFields(line, '\t');
        if (fields.size() >= 7 && fields[0] == key) {
            return {std::atoi(fields[4].c_str()), std::atoi(fields[5].c_str())};
        }
        start = end + 1;
    }
    return {-1, -1};
}

// Until the session after the game has started its frame loop, or the program has ended.
void waitForTheNextSession(qxtest::UiDriver& driver) {
    driver.waitForLog("main loop starting", 300,
                      driver.log().find("Quorvex closed (0), starting a game"));
}

// With real key presses from the home screen: opens the selected system and starts its selected
// game, until Quorvex's session has closed for it.
void startTheSelectedGame(qxtest::UiDriver& driver) {
    // The home screen: the selected system card's ring in the built-in theme's colour.
    const qxtest::Rgb ring{204, 119, 255};
    const qxtest::Screenshot home = qxtest::screenShowing(
        driver, "1-home",
        [&](const qxtest::Screenshot& s) { return qxtest::near(s.at(478, 380), ring); }, 300, 100);
    ASSERT_TRUE(home.ok() && qxtest::near(home.at(478, 380), ring)) << home.path;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.screenshotChangedAt("2-games", home, 478, 380).ok());
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("Quorvex closed (0), starting a game")) << driver.log();
}

TEST(WindowsGameLaunchEndToEnd, TheEmulatorRunsWithTheGameAndTheNextSessionCountsIt) {
    qxtest::UiDriver driver;
    const std::string probe = driver.app() + "/probe.txt";
    driver.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    ASSERT_TRUE(driver.start({{"QX_PROBE_FILE", probe}}));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    EXPECT_NE(driver.log().find("Windows build"), std::string::npos) << driver.log();

    ASSERT_NO_FATAL_FAILURE(startTheSelectedGame(driver));
    waitForTheNextSession(driver);
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
    driver.screenshot("3-back");
    EXPECT_EQ(driver.stop(), 0);

    // The emulator is handed a Windows path, with backslashes only.
    std::string app = driver.app();
    for (char& c : app) {
        if (c == '/') c = '\\';
    }
    const std::string record = qxtest::readFile(probe);
    EXPECT_NE(record.find("arg:" + app + "\\roms\\test\\Short Game.bin"), std::string::npos)
        << record;
    EXPECT_EQ(bookedRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin").first, 1);
}

// A crash is told in the next session however long the game ran, after a game of 65 s as at
// once; the play and the quick exit are booked as for any other end.
TEST(WindowsGameLaunchEndToEnd, ACrashIsToldAfterALongGameAsAfterAQuickOne) {
    const struct {
        int seconds;
        int quickExits;
    } cases[] = {{65, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The test build, whose clock the test holds so that the toast can't time out unseen,
        // and whose wall clock the emulator moves on by the length of its game.
        qxtest::UiDriver driver;
        ASSERT_TRUE(driver.start(qxtest::writeACrashingEmulator(driver, c.seconds)));
        ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
        ASSERT_TRUE(driver.holdClock(true));
        ASSERT_NO_FATAL_FAILURE(startTheSelectedGame(driver));
        waitForTheNextSession(driver);
        ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
        EXPECT_NE(driver.log().find("on screen: retroarch.exe crashed (exception 0xC0000005)"),
                  std::string::npos)
            << driver.log();
        const qxtest::Screenshot told = qxtest::screenShowing(driver, "3-told", qxtest::toastShown);
        EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
        EXPECT_EQ(driver.stop(), 0);

        const auto [plays, quickExits] =
            bookedRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin");
        EXPECT_EQ(plays, 1);
        EXPECT_EQ(quickExits, c.quickExits);
    }
}

TEST(WindowsGameLaunchEndToEnd, AGamePlayedWhileAnotherProgramHoldsLibraryTsvIsAddedToItLater) {
    qxtest::UiDriver driver;
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    // Held open without sharing, as a sync client or a virus scanner may hold it.
    qxtest::UnreadableFile held(driver.configFolder() + "/library.tsv");
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    ASSERT_NO_FATAL_FAILURE(startTheSelectedGame(driver));
    waitForTheNextSession(driver);
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
    EXPECT_NE(driver.log().find("library.tsv can't be opened"), std::string::npos) << driver.log();

    // Let go before the end of the session, which adds the run's play to the file.
    held.release();
    EXPECT_EQ(driver.stop(), 0);
    qxtest::expectTheEighthPlay(driver);
}

// The shipped Quorvex.exe, as ./run.sh --windows starts it.
TEST(WindowsGameLaunchEndToEnd, TheDemoGameRunsInTheDemoEmulatorAndTheNextSessionCountsIt) {
    qxtest::UiDriver driver(QX_QUORVEX_BINARY);
    qxtest::runChild({"/bin/bash", std::string(QX_SOURCE_DIR) + "/setup/seed_demo.sh", driver.app(),
                      std::string(QX_BUILD_DIR) + "/demo_emulator.exe"},
                     {}, 30);
    ASSERT_TRUE(qxtest::pathExists(driver.app() + "/emulators/demo/demo.exe"));
    driver.writeSettings();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();

    // Game Boy Advance, the one system with games, is selected.
    ASSERT_NO_FATAL_FAILURE(startTheSelectedGame(driver));

    // The demo emulator's window stays until it is closed, as a user would.
    HWND demo = nullptr;
    qxtest::waitUntil(
        [&] {
            demo = FindWindowW(L"QuorvexDemoEmulator", nullptr);
            return demo != nullptr;
        },
        qxtest::kWaitLimit, std::chrono::milliseconds(100));
    ASSERT_NE(demo, nullptr) << driver.log();
    EXPECT_EQ(occurrences(driver.log(), "main loop starting"), 1);
    PostMessageW(demo, WM_CLOSE, 0, 0);
    waitForTheNextSession(driver);
    ASSERT_EQ(occurrences(driver.log(), "main loop starting"), 2) << driver.log();
    driver.screenshot("3-back");
    EXPECT_EQ(driver.stop(), 0);

    int plays = 0;
    for (const char* game :
         {"Black Screen Adventure (Demo)", "Endless Loop (Homebrew)", "Quorvex Demo (World)"}) {
        plays += std::max(
            0, bookedRecord(driver.configFolder(), std::string("sdmc:/roms/gba/") + game + ".gba")
                   .first);
    }
    EXPECT_EQ(plays, 1) << qxtest::readFile(driver.configFolder() + "/library.tsv");
}

// The pixels of the header's title line, where the games grid names the selected game.
std::vector<uint8_t> titleLine(const qxtest::Screenshot& shot) {
    std::vector<uint8_t> pixels;
    for (int y = 44; y < 80; ++y) {
        const auto row = shot.rgb.begin() + (static_cast<long>(y) * shot.width + 50) * 3;
        pixels.insert(pixels.end(), row, row + (980 - 50) * 3);
    }
    return pixels;
}

// A screenshot whose title line the one before it showed too.
qxtest::Screenshot settledTitle(qxtest::UiDriver& driver, const std::string& name) {
    std::vector<uint8_t> last;
    for (int i = 0; i < 100 && driver.running(); ++i) {
        const qxtest::Screenshot shot = driver.screenshot(name);
        if (!shot.ok()) continue;
        std::vector<uint8_t> line = titleLine(shot);
        if (line == last) return shot;
        last = std::move(line);
    }
    return {};
}

// Each title beside its twin whose letters outside ASCII are U+10FFFD, which no font holds: a
// title drawn with boxes or "?" for its letters would show the same line as its twin.
TEST(WindowsGameLaunchEndToEnd, JapaneseAccentedAndEmojiTitlesAreDrawnWithTheirGlyphs) {
    qxtest::UiDriver driver;
    driver.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings(std::string(qxtest::kQuietSettings) + "view=1\n");
    const std::vector<std::string> titles = {
        "ポケモン",         "\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD",
        "Pokémon Émeraude", "Pok\U0010FFFDmon \U0010FFFDmeraude",
        "🎮 Party 🎉",        "\U0010FFFD Party \U0010FFFD"};
    const std::string folder = driver.app() + "/roms/test";
    ASSERT_TRUE(platform::makeFolderPath(folder, 0755));
    for (const std::string& title : titles) {
        FILE* file = platform::openFile((folder + "/" + title + ".bin").c_str(), "wb");
        ASSERT_NE(file, nullptr) << title;
        std::fclose(file);
    }
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    const qxtest::Rgb ring{204, 119, 255};
    const qxtest::Screenshot home = qxtest::screenShowing(
        driver, "1-home",
        [&](const qxtest::Screenshot& s) { return qxtest::near(s.at(478, 380), ring); }, 300, 100);
    ASSERT_TRUE(home.ok()) << home.path;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.screenshotChangedAt("2-games", home, 478, 380).ok());

    std::set<std::vector<uint8_t>> lines;
    for (size_t i = 0; i < titles.size(); ++i) {
        const qxtest::Screenshot shot = settledTitle(driver, "3-title-" + std::to_string(i));
        ASSERT_TRUE(shot.ok()) << driver.log();
        lines.insert(titleLine(shot));
        if (i + 1 == titles.size()) break;
        driver.pressKey("Right");
        ASSERT_TRUE(
            driver.screenshotChangedIn("4-moved-" + std::to_string(i), shot, 50, 44, 930, 36).ok());
    }
    EXPECT_EQ(lines.size(), titles.size());
    EXPECT_EQ(driver.stop(), 0);
}

}  // namespace
