// The account at the start of a session and its results in the frame loop. The account service
// is a port where nothing listens.
#include "ui/session/account_jobs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "library/unix_time.h"
#include "online/web_service.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"
#include "ui/session/app.h"

namespace {

using namespace ui;

constexpr int32_t kNow = 1700000000;

class AccountJobsTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        setenv(online::accountApiVariable, "https://127.0.0.1:1/", 1);
        library::setUnixClockForTest([] { return kNow; });
    }
    void TearDown() override {
        app_.account.stop();
        library::setUnixClockForTest({});
        unsetenv(online::accountApiVariable);
        FoldersTest::TearDown();
    }
    // Waits for the running job to end, leaving its done flag to the frame loop.
    void waitForTheJob() {
        qxtest::waitUntil([this] { return app_.account.done.load(); });
        ASSERT_TRUE(app_.account.done);
    }

    App app_;
};

TEST_F(AccountJobsTest, TheFirstRunSignInStartsUnlessPutOff) {
    struct Case {
        const char* what;
        bool never;
        int32_t askAt;
        bool prompt;
    };
    const Case cases[] = {
        {"never asked", false, 0, true},
        {"put off until now", false, kNow, true},
        {"put off until later", false, kNow + 1, false},
        {"never again", true, 0, false},
    };
    for (const Case& c : cases) {
        App app;
        app.accountAskNever = c.never;
        app.accountAskAt = c.askAt;
        startAccount(app);
        EXPECT_EQ(app.qrOverlayOpen, c.prompt) << c.what;
        EXPECT_EQ(app.qrOverlayAccount, c.prompt) << c.what;
        EXPECT_EQ(app.accountPromptOpen, c.prompt) << c.what;
        EXPECT_EQ(app.accountPromptQuiet, c.prompt) << c.what;
        EXPECT_EQ(app.account.busy || app.account.done, c.prompt) << c.what;
        // The synced settings are handed to the account either way.
        EXPECT_NE(app.account.settingsLines().find("#set\tshow_all\t"), std::string::npos);
        app.account.stop();
    }
}

TEST_F(AccountJobsTest, TheUnaskedSignInKeepsQuietAboutAnUnreachableService) {
    startAccount(app_);
    waitForTheJob();
    collectAccountResults(app_);
    EXPECT_EQ(app_.toastText, "");
    EXPECT_FALSE(app_.accountPromptQuiet);
    EXPECT_FALSE(app_.account.done);

    // Asked for from the settings, the same failure is shown.
    app_.pressAccountRow();
    waitForTheJob();
    collectAccountResults(app_);
    EXPECT_EQ(app_.toastText.rfind("Couldn't reach the account service", 0), 0u) << app_.toastText;
}

}  // namespace
