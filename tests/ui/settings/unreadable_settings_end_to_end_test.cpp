// The real program started on a settings.ini that is there but can't be read: held open by
// another program (Windows), its permission bits gone (Linux). The defaults would turn the
// privacy switches back on; nothing they govern is sent, the file stays as the user left it,
// and the screen says why the settings are the defaults.
#include <gtest/gtest.h>

#include <string>

#include "online/web_service.h"
#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/support/unreadable_file.h"
#include "tests/ui/online_end_to_end.h"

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

}  // namespace
