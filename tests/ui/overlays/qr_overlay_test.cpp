// The QR overlay's input: the end of a pairing, the first-run prompt's answers, closing.
#include "ui/overlays/qr_overlay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "library/unix_time.h"
#include "platform/buttons.h"
#include "platform/text_utils.h"
#include "tests/support/test_folders.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"

namespace {

using namespace ui;

constexpr int32_t kNow = 1700000000;

class QrOverlayTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        library::setUnixClockForTest([] { return kNow; });
    }
    void TearDown() override {
        library::setUnixClockForTest({});
        FoldersTest::TearDown();
    }
    // The first-run prompt over a pairing that waits for the phone.
    void openPrompt() {
        app_.openAccountPanel();
        app_.accountPromptOpen = true;
        app_.account.waiting = true;
    }
    void press(uint64_t buttons) { qrOverlayInput(app_, FrameInput{buttons, {}}); }
    std::map<std::string, std::string> settings() const {
        return platform::readIni(data() + "/config/quorvex/settings.ini");
    }

    App app_;
};

TEST_F(QrOverlayTest, ThePromptsAnswerPutsTheQuestionOffForAWeekOrForGood) {
    struct Case {
        uint64_t button;
        bool never;
        const char* toast;
    };
    const Case cases[] = {
        {platform::kButtonB, false, "No problem. Settings > Quorvex account when you're ready"},
        {platform::kButtonA, false, "No problem. Settings > Quorvex account when you're ready"},
        {platform::kButtonY, true,
         "Got it. You can sign in any time from Settings > Quorvex account"},
    };
    for (const Case& c : cases) {
        openPrompt();
        press(platform::kButtonX);  // not an answer
        EXPECT_TRUE(app_.qrOverlayOpen);
        press(c.button);
        EXPECT_FALSE(app_.qrOverlayOpen);
        EXPECT_FALSE(app_.accountPromptOpen);
        EXPECT_EQ(app_.accountAskNever, c.never);
        EXPECT_EQ(app_.accountAskAt, kNow + 604800);
        EXPECT_EQ(app_.toastText, c.toast);
        EXPECT_EQ(settings()["account_ask_at"], std::to_string(kNow + 604800));
        EXPECT_EQ(settings()["account_ask"], c.never ? "never" : "yes");
    }
}

// A pairing that ended without an answer (timed out, unreachable) closes the overlay; the
// prompt may come again at the next start, and nothing is saved.
TEST_F(QrOverlayTest, APairingThatEndedClosesTheOverlayByItself) {
    app_.accountAskAt = 5;
    openPrompt();
    app_.account.waiting = false;
    press(0);
    EXPECT_FALSE(app_.qrOverlayOpen);
    EXPECT_FALSE(app_.accountPromptOpen);
    EXPECT_EQ(app_.accountAskAt, 0);
    EXPECT_EQ(app_.toastText, "");
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/settings.ini"));
}

// The cloud panel stays while the phone is awaited and while a first sync runs without a stored
// token; it closes once the token is stored or the job is over.
TEST_F(QrOverlayTest, TheCloudPanelClosesByItselfWhenLinkingHasEnded) {
    struct Case {
        bool waiting, busy, linked, open;
    };
    const Case cases[] = {
        {true, true, false, true},  {true, true, true, true},     {false, true, false, true},
        {false, true, true, false}, {false, false, false, false},
    };
    for (const Case& c : cases) {
        if (c.linked) {
            qxtest::writeFile(data() + "/config/quorvex/cloud.ini", "refresh = r\n");
        } else {
            std::remove((data() + "/config/quorvex/cloud.ini").c_str());
        }
        App app;
        app.cloud.load();
        app.qrOverlayText = "an earlier link";
        app.openCloudPanel();
        EXPECT_EQ(qrPanel(app), QrPanel::Cloud);
        EXPECT_EQ(app.qrOverlayText, "");
        app.cloud.waiting = c.waiting;
        app.cloud.busy = c.busy;
        qrOverlayInput(app, FrameInput{});
        EXPECT_EQ(app.qrOverlayOpen, c.open) << c.waiting << c.busy << c.linked;
        // B closes it in any case.
        app.qrOverlayOpen = true;
        qrOverlayInput(app, FrameInput{platform::kButtonB, {}});
        EXPECT_FALSE(app.qrOverlayOpen);
        app.cloud.waiting = false;
        app.cloud.busy = false;
    }
}

TEST_F(QrOverlayTest, AOrBClosesThePagesPanels) {
    app_.openGuidesPanel();
    EXPECT_EQ(qrPanel(app_), QrPanel::Guides);
    EXPECT_GT(app_.overlayQr.size, 0);
    press(platform::kButtonMinus | platform::kButtonY);
    EXPECT_TRUE(app_.qrOverlayOpen);
    press(platform::kButtonB);
    EXPECT_FALSE(app_.qrOverlayOpen);
    EXPECT_FALSE(app_.qrOverlayGuides);

    app_.openSupportPanel();
    EXPECT_EQ(qrPanel(app_), QrPanel::Support);
    press(platform::kButtonA);
    EXPECT_FALSE(app_.qrOverlayOpen);
}

TEST(QrSymbolSide, IsTheWholeModulesThatFitWithTheQuietZone) {
    QrImage image;
    EXPECT_EQ(qrSymbolSide(image), 0);
    image.size = 21;  // 29 modules with the quiet zone: 11 px each
    EXPECT_EQ(qrSymbolSide(image), 319);
    image.size = 41;  // 49 modules: 6 px each
    EXPECT_EQ(qrSymbolSide(image), 294);
}

TEST(DropZone, IsRefusedOnThePcWithAToast) {
    App app;
    app.toggleDropZone();
    EXPECT_EQ(app.toastText, "Drop zone: The Wi-Fi drop zone is a Switch feature");
}

}  // namespace
