// The real program started on a settings.ini that is there but can't be read: held open by
// another program (Windows), its permission bits gone (Linux). The defaults would turn the
// privacy switches back on; nothing they govern is sent, the file stays as the user left it,
// the screen says why the settings are the defaults, and what the user chooses meanwhile is
// what the file holds once it reads.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "online/web_service.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/support/unreadable_file.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/online_end_to_end.h"
#include "tests/ui/settings_steps.h"

namespace {

using qxtest::UiDriver;

#ifdef _WIN32
const char* const kWhy = "another program is using settings.ini";
#else
const char* const kWhy = "permission denied";
#endif

TEST(UnreadableSettingsEndToEnd, NothingASwitchGovernsIsSentAndTheFileStaysAsItWas) {
    onlinetest::LocalTrust trust;
    webtest::LocalServer server{
        trust.certificate(),
        [](const httplib::Request&, httplib::Response& response) { response.status = 200; }};
    UiDriver ui;
    ui.writeSystems("Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n");
    trust.trustIn(ui);
    // The user turned reports, updates and the account prompt off; a crash of the runner waits
    // to be reported, or dismissed, by what the user chose.
    ui.writeSettings();
    ui.writeAppFile("config/quorvex-pellion/last-run.log", "starting\nsegfault\n");
    const std::string settingsFile = ui.configFolder() + "/settings.ini";
    const std::string settings = qxtest::readFile(settingsFile);
    {
        qxtest::UnreadableFile held(settingsFile);
        ASSERT_TRUE(ui.start({{"QUORVEX_SITE", server.base()},
                              {online::accountApiVariable, server.base() + "/account/"}}));
        ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
        ASSERT_TRUE(
            ui.waitForLog(std::string("on screen: Your settings can't be read: ") + kWhy, 120))
            << ui.log();
        const qxtest::Screenshot shot = qxtest::screenShowing(ui, "told", qxtest::toastShown);
        EXPECT_TRUE(qxtest::toastShown(shot)) << shot.path;
        // Shut-down waits for a report on its way, so one that was sent has arrived.
        EXPECT_EQ(ui.stop(), 0) << ui.log();
    }
    EXPECT_TRUE(server.seen().empty()) << server.seen().front().target;
    EXPECT_EQ(qxtest::readFile(settingsFile), settings);
    EXPECT_FALSE(qxtest::pathExists(ui.configFolder() + "/settings-sync.ini"));
    EXPECT_FALSE(qxtest::pathExists(ui.configFolder() + "/cache/crash-reported.txt"));
    // No start-up backup without the settings, which its rotation would put out of the older ones.
    EXPECT_FALSE(qxtest::pathExists(ui.configFolder() + "/backups"));
}

// The settings overlay's body left of its page column.
bool settingsShown(const qxtest::Screenshot& shot) {
    return qxtest::showsColour(shot, 64, 300, qxtest::kBuiltInPanel, 4);
}

// The usage stats, which the file has on, turned on and off again while the file can't be read:
// off is their default, and still the user's choice. After a game, once the file reads, it says
// off.
TEST(UnreadableSettingsEndToEnd, ASwitchTurnedToItsDefaultIsWhatTheFileHoldsOnceItReads) {
    UiDriver ui(qxtest::testBuild());
    ui.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                    " | bin | rom | #2E3A87\n");
    ui.writeAppFile("roms/test/Short Game.bin", "x");
    ui.writeSettings(std::string(qxtest::kQuietSettings) + "usage_stats=true\n");
    const std::string settingsFile = ui.configFolder() + "/settings.ini";
    // Nothing answers: the defaults' box art for the new game reaches no one. Sanitized builds
    // report blocks of a library unloaded before exit as leaks; see the other end-to-end tests.
    const std::string nowhere = "https://127.0.0.1:" + std::to_string(webtest::deadPort());
    std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    for (const char* service : {"QUORVEX_SITE", "QUORVEX_GITHUB_API", "QUORVEX_GITHUB_RAW"})
        environment[service] = nowhere;

    std::optional<qxtest::UnreadableFile> held(settingsFile);
    ASSERT_TRUE(held->held());
    ASSERT_TRUE(ui.start(environment));
    ASSERT_TRUE(ui.waitForLog(std::string("on screen: Your settings can't be read: ") + kWhy, 120))
        << ui.log();
    ui.pressKey("Tab");
    const qxtest::Screenshot opened = qxtest::screenShowing(ui, "1-settings", settingsShown);
    ASSERT_TRUE(settingsShown(opened)) << opened.path;
    // System, the sixth page: Automatic updates, Performance overlay, crash reports, usage stats.
    for (int page = 0; page < 5; ++page) ui.pressKey("e");
    ASSERT_TRUE(qxtest::selectSettingsRow(ui, "Send anonymous usage stats")) << ui.log();
    ui.pressKey("Return");
    ui.pressKey("Return");
    ui.pressKey("Escape");
    const qxtest::Screenshot closed = qxtest::screenShowing(
        ui, "2-closed", [](const qxtest::Screenshot& s) { return !settingsShown(s); });
    ASSERT_FALSE(settingsShown(closed)) << closed.path;
    qxtest::launchFirstSystemsGame(ui, 1, "3");

    held.reset();
    EXPECT_EQ(ui.stop(), 0) << ui.log();
    const auto saved = platform::readIni(settingsFile);
    ASSERT_EQ(saved.count("usage_stats"), 1u) << qxtest::readFile(settingsFile);
    EXPECT_EQ(saved.at("usage_stats"), "false");
    // The file's own values stay under the choice.
    EXPECT_EQ(saved.at("crash_reports"), "false");
    EXPECT_EQ(saved.at("auto_update"), "false");
}

}  // namespace
