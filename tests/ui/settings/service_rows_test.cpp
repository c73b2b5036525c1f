// The settings rows of the account, the reports and the self-update, reached through the App's
// functions. The account service and the update site are a port where nothing listens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "online/web_service.h"
#include "platform/text_utils.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"
#include "ui/session/app.h"

namespace {

using namespace ui;

const char* const kNowhere = "https://127.0.0.1:1";

class ServiceRowsTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        setenv(online::accountApiVariable, (std::string(kNowhere) + "/").c_str(), 1);
        online::setSiteBase(kNowhere);
    }
    void TearDown() override {
        app_.account.stop();
        app_.updater.join();
        unsetenv(online::accountApiVariable);
        online::setSiteBase("");
        FoldersTest::TearDown();
    }
    std::string accountFile() const { return data() + "/config/quorvex/account.ini"; }
    void signIn() {
        qxtest::writeFile(accountFile(), "# Quorvex account\ntoken = t0k\nname = Ann\n");
        app_.account.load();
    }
    // The message of the job that the row started, once it has ended.
    std::string jobMessage() {
        qxtest::waitUntil([this] { return app_.account.done.load(); });
        EXPECT_TRUE(app_.account.done.exchange(false));
        return app_.account.message();
    }
    std::map<std::string, std::string> settings() const {
        return platform::readIni(data() + "/config/quorvex/settings.ini");
    }

    App app_;
};

TEST_F(ServiceRowsTest, SignOutTakesASecondPressWithinThreeSeconds) {
    signIn();
    app_.pressSignOutRow(1000);
    EXPECT_EQ(app_.toastText,
              "Press A again to sign out. Favourites and play time stay on this device");
    app_.pressSignOutRow(4001);  // too late: armed again
    EXPECT_FALSE(app_.account.busy);
    app_.pressSignOutRow(7001);
    EXPECT_EQ(jobMessage(), "Signed out. Favourites and play time stay on this device");
    EXPECT_FALSE(qxtest::pathExists(accountFile()));
    EXPECT_FALSE(app_.account.signedIn());

    app_.pressSignOutRow(8000);
    EXPECT_EQ(app_.toastText, "Not signed in to a Quorvex account");
    EXPECT_FALSE(app_.pressDeleteAccount(8000));
}

// A press on one of the confirmed actions arms that action, whatever the other row armed: Y
// then A is a first press of Sign out, never a sign-out.
TEST_F(ServiceRowsTest, EachConfirmedActionTakesItsOwnSecondPress) {
    signIn();
    ASSERT_TRUE(app_.pressDeleteAccount(1000));
    EXPECT_EQ(app_.toastText,
              "Press Y again to delete your Quorvex account and everything synced to it");
    app_.pressSignOutRow(1100);
    EXPECT_EQ(app_.toastText,
              "Press A again to sign out. Favourites and play time stay on this device");
    ASSERT_TRUE(app_.pressDeleteAccount(1200));  // arms the deletion again
    EXPECT_FALSE(app_.account.busy);
    ASSERT_TRUE(app_.pressDeleteAccount(5200));  // within 4 s of the last Y
    // The service can't be reached: the deletion is refused and the device stays signed in.
    EXPECT_EQ(jobMessage(), "Couldn't delete the account right now. Try again later");
    EXPECT_TRUE(app_.account.signedIn());
}

TEST_F(ServiceRowsTest, TheAccountRowSignsInWithTheQrOverlayOrSyncs) {
    app_.qrOverlayText = "an earlier link";
    app_.pressAccountRow();
    // Started: nothing holds the sign-in, whose service can't be reached, so it may have ended.
    EXPECT_TRUE(app_.account.busy || app_.account.done);
    EXPECT_TRUE(app_.qrOverlayOpen);
    EXPECT_TRUE(app_.qrOverlayAccount);
    EXPECT_EQ(app_.overlayQr.size, 0);
    EXPECT_EQ(app_.qrOverlayText, "");
    EXPECT_EQ(jobMessage().rfind("Couldn't reach the account service", 0), 0u);

    signIn();
    app_.pressAccountRow();
    EXPECT_EQ(app_.toastText, "Syncing favourites and play time...");
    EXPECT_EQ(jobMessage().rfind("Account sync failed", 0), 0u);
}

TEST_F(ServiceRowsTest, TheSwitchesAreSavedAtOnce) {
    app_.pressCrashReportsRow();
    EXPECT_EQ(app_.toastText, "Crash reports off");
    EXPECT_EQ(settings()["crash_reports"], "false");
    app_.pressCrashReportsRow();
    EXPECT_EQ(app_.toastText,
              "Thanks! If a game crashes, its log is sent to 127.0.0.1:1 (no folders, no IDs)");
    EXPECT_EQ(settings()["crash_reports"], "true");

    app_.pressUsageStatsRow();
    EXPECT_EQ(app_.toastText, "Thanks! Once a week: which emulators were started, nothing else");
    EXPECT_EQ(settings()["usage_stats"], "true");

    app_.pressAutomaticUpdatesRow();
    EXPECT_EQ(app_.toastText, "Automatic updates off");
    EXPECT_EQ(settings()["auto_update"], "false");
    EXPECT_EQ(app_.updater.state, store::UpdaterState::Idle);
    app_.pressAutomaticUpdatesRow();
    EXPECT_EQ(app_.toastText, "Automatic updates on. Checking 127.0.0.1:1...");
    EXPECT_EQ(settings()["auto_update"], "true");
    app_.updater.join();
    EXPECT_EQ(app_.updater.state, store::UpdaterState::Failed);
    EXPECT_EQ(app_.updater.message(), "Couldn't check for updates");
}

TEST(AutomaticUpdatesValue, SaysWhatTheUpdaterDoesElseWhetherItIsOn) {
    struct Case {
        store::UpdaterState state;
        float progress;
        bool on;
        const char* value;
        bool folderRefused = false;
    };
    const Case cases[] = {
        {store::UpdaterState::Downloading, 0.426f, true, "Downloading 42%"},
        {store::UpdaterState::Installing, 0.5f, false, "Installing..."},
        {store::UpdaterState::Checking, 0, true, "Checking..."},
        {store::UpdaterState::Idle, 0, false, "Off"},
        {store::UpdaterState::Failed, 0, true, "On \xC2\xB7 build 198"},
        {store::UpdaterState::UpToDate, 0, true, "On \xC2\xB7 can't write its folder", true},
        {store::UpdaterState::UpToDate, 0, false, "Off", true},
    };
    for (const Case& c : cases) {
        App app;
        app.updater.state = c.state;
        app.updater.progress = c.progress;
        app.updater.folderRefused = c.folderRefused;
        app.autoUpdate = c.on;
        EXPECT_EQ(app.automaticUpdatesValue(), c.value);
    }
}

}  // namespace
