// The first start of the real program: the first-run sign-in behind the QR overlay, paired by
// a phone at a local account service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "online/web_service.h"
#include "platform/json_text.h"
#include "platform/text_utils.h"
#include "tests/support/account_fake.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/online_end_to_end.h"

namespace {

using onlinetest::waitFor;
using qxtest::UiDriver;

const std::string kSystems = "Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n";
// The quiet settings without "account_ask = never": the first-run prompt comes.
const char* const kPromptSettings =
    "auto_update=false\nauto_boxart=false\ncrash_reports=false\ncrash_notice=true\n"
    "animations=2\nstatus_bar=false\nvexa_line=false\nbackground_art=false\n";
// The built-in theme's panel over the overlay's veil, and its accent.
const qxtest::Rgb kPanel = {25, 15, 39};

bool showsQrPanel(const qxtest::Screenshot& shot) {
    return qxtest::near(shot.at(1000, 140), kPanel, 8) &&
           qxtest::near(shot.at(1000, 570), kPanel, 8);
}

class AccountPairingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ui_.writeSystems(kSystems);
        ui_.writeSettings(kPromptSettings);
        trust_.trustIn(ui_);
    }
    // Starts the program against the fake and waits for the overlay's symbol: the pairing
    // address, with the id the service was given.
    void startAndReadTheSymbol() {
        ASSERT_TRUE(ui_.start({{online::accountApiVariable, fake_.accountBase()}}));
        ASSERT_TRUE(ui_.waitForLog("first frame shown")) << ui_.log() << ui_.output();
        qxtest::Screenshot shot;
        std::string symbol;
        ASSERT_TRUE(waitFor(
            [&] {
                shot = ui_.screenshot("prompt");
                symbol = onlinetest::qrOverlaySymbol(shot, ui_.outputFolder());
                return !symbol.empty();
            },
            300))
            << ui_.log();
        EXPECT_TRUE(showsQrPanel(shot)) << shot.path;
        const std::vector<webtest::SeenRequest> starts = fake_.seen("/start");
        ASSERT_EQ(starts.size(), 1u);
        pairingId_ = platform::jsonValue(starts[0].body, "id");
        EXPECT_EQ(pairingId_.size(), 40u) << starts[0].body;
        EXPECT_EQ(platform::jsonValue(starts[0].body, "platform"), "linux");
        EXPECT_EQ(symbol, std::string(online::defaultSiteBase) + "/acc?i=" + pairingId_);
    }
    std::string accountFile() const { return ui_.configFolder() + "/account.ini"; }

    onlinetest::LocalTrust trust_;
    webtest::AccountFake fake_{trust_.certificate()};
    UiDriver ui_;
    std::string pairingId_;
};

TEST_F(AccountPairingEndToEnd, ThePhoneApprovesTheFirstRunPairingAndTheDeviceIsSignedIn) {
    startAndReadTheSymbol();
    const std::string token = "tok7Qm2vLw9xRz4a";
    fake_.approve(pairingId_, token, "acct", "Ann");

    ASSERT_TRUE(waitFor([&] { return qxtest::pathExists(accountFile()); }, 300)) << ui_.log();
    struct stat status {};
    ASSERT_EQ(stat(accountFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The pairing has ended: the overlay is gone and the toast says who is signed in.
    EXPECT_TRUE(waitFor(
        [&] {
            const qxtest::Screenshot shot = ui_.screenshot("signed-in");
            return !showsQrPanel(shot) && qxtest::toastShown(shot);
        },
        300))
        << ui_.outputFolder();
    // The sign-in is followed by the first sync, with the token.
    EXPECT_TRUE(waitFor(
        [&] {
            for (const webtest::SeenRequest& sync : fake_.seen("/sync")) {
                if (sync.header("Authorization") == "Bearer " + token) return true;
            }
            return false;
        },
        300));
    EXPECT_EQ(ui_.stop(), 0) << ui_.log();

    const std::string written = qxtest::readFile(accountFile());
    EXPECT_EQ(written.substr(0, written.find("last_sync = ")),
              "# Quorvex account (signed in on this device). Delete this file to sign out here.\n"
              "token = " +
                  token + "\nname = Ann\nproviders = \n");
    EXPECT_NE(ui_.log().find("account: signed in"), std::string::npos) << ui_.log();
    EXPECT_EQ(ui_.log().find(token), std::string::npos) << ui_.log();
    EXPECT_EQ(ui_.output().find(token), std::string::npos) << ui_.output();
}

// B (not now) or Y (never) on the prompt ends the pairing and writes the answer to settings.ini.
TEST_F(AccountPairingEndToEnd, TheFirstRunPromptsAnswerIsKept) {
    for (const char* key : {"Escape", "y"}) {
        SCOPED_TRACE(key);
        UiDriver ui;
        ui.writeSystems(kSystems);
        ui.writeSettings(kPromptSettings);
        trust_.trustIn(ui);
        ASSERT_TRUE(ui.start({{online::accountApiVariable, fake_.accountBase()}}));
        ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log();
        ASSERT_TRUE(waitFor([&] { return showsQrPanel(ui.screenshot("prompt")); }, 300));
        const int32_t before = static_cast<int32_t>(std::time(nullptr));
        ui.pressKey(key, 200);
        EXPECT_TRUE(waitFor([&] { return !showsQrPanel(ui.screenshot("answered")); }, 300));
        EXPECT_EQ(ui.stop(), 0) << ui.log();

        const auto settings = platform::readIni(ui.configFolder() + "/settings.ini");
        const int32_t askAt = std::stoi(settings.at("account_ask_at"));
        EXPECT_GE(askAt, before + 604800);
        EXPECT_LE(askAt, static_cast<int32_t>(std::time(nullptr)) + 604800);
        EXPECT_EQ(settings.at("account_ask"), std::string(key) == "y" ? "never" : "yes");
        EXPECT_FALSE(qxtest::pathExists(ui.configFolder() + "/account.ini"));
    }
}

}  // namespace
