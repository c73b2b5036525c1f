// The single toast slot.
#include <gtest/gtest.h>

#include "ui/session/app.h"
#include "ui/session/toast.h"

namespace {

using namespace ui;

TEST(Toast, OneMessageForFourSecondsANewOneReplacesIt) {
    App app;
    EXPECT_FALSE(toastVisible(app, 0));
    toastAt(app, "first", 1000);
    EXPECT_EQ(app.toastUntil, 5000u);

    struct Case {
        uint32_t now;
        bool visible;
    };
    for (const Case c :
         {Case{1000, true}, Case{4999, true}, Case{5000, false}, Case{9000, false}}) {
        EXPECT_EQ(toastVisible(app, c.now), c.visible) << c.now;
    }

    // A new message replaces the old one at once and restarts the time.
    toastAt(app, "second", 3000);
    EXPECT_EQ(app.toastText, "second");
    EXPECT_TRUE(toastVisible(app, 6999));
    EXPECT_FALSE(toastVisible(app, 7000));

    // Empty text shows nothing, whatever the time.
    toastAt(app, "", 3000);
    EXPECT_FALSE(toastVisible(app, 3001));
}

TEST(Toast, AStandingNoticeWaitsForTheSlotAndNeverReplacesAMessage) {
    App app;
    // The slot is free: the notice shows at once.
    noticeAt(app, "2 games are missing", 1000);
    EXPECT_EQ(app.toastText, "2 games are missing");
    // A message takes the slot; the notice it replaced waits its turn again.
    toastAt(app, "Installed mGBA", 2000);
    EXPECT_EQ(app.toastText, "Installed mGBA");
    // A notice that comes while the message shows waits behind the one already waiting, and
    // one already waiting isn't added twice.
    noticeAt(app, "Backup failed: disk full", 2500);
    noticeAt(app, "2 games are missing", 2600);
    EXPECT_EQ(app.toastText, "Installed mGBA");
    ASSERT_EQ(app.waitingNotices.size(), 2u);

    struct Step {
        uint32_t now;
        const char* shown;
    };
    for (const Step step :
         {Step{5999, "Installed mGBA"}, Step{6000, "2 games are missing"},
          Step{9999, "2 games are missing"}, Step{10000, "Backup failed: disk full"},
          Step{14000, "Backup failed: disk full"}}) {
        showWaitingNotice(app, step.now);
        EXPECT_EQ(app.toastText, step.shown) << step.now;
    }
    EXPECT_TRUE(app.waitingNotices.empty());
    EXPECT_FALSE(toastVisible(app, 14000));

    // A notice whose time ran out is gone: a message after it doesn't bring it back, and the
    // same notice while it shows doesn't restart it.
    toastAt(app, "Renamed 1 file", 15000);
    showWaitingNotice(app, 19000);
    EXPECT_FALSE(toastVisible(app, 19000));
    noticeAt(app, "1 changed", 20000);
    noticeAt(app, "1 changed", 21000);
    EXPECT_EQ(app.toastUntil, 24000u);
    EXPECT_TRUE(app.waitingNotices.empty());
}

// A long message stays as long as its words take to read, and a notice waits behind it for
// that long; a short one keeps the four seconds, and no text holds the slot past twelve.
TEST(Toast, ALongMessageStaysLongEnoughForItsWords) {
    const auto words = [](int count) {
        std::string text = "The";
        for (int i = 1; i < count; ++i) text += " word";
        return text;
    };
    struct Case {
        std::string text;
        uint32_t shownMs;
    };
    for (const Case& c :
         {Case{"Installed mGBA", 4000}, Case{words(13), 4000}, Case{words(14), 4200},
          Case{words(30), 9000}, Case{"  spaced\tout \n words  ", 4000}, Case{words(1000), 12000},
          Case{std::string(100000, 'x'), 4000}}) {
        EXPECT_EQ(toastDuration(c.text), c.shownMs) << c.text.substr(0, 40);
    }

    App app;
    toastAt(app, words(30), 1000);
    EXPECT_EQ(app.toastUntil, 10000u);
    noticeAt(app, "2 games are missing", 2000);
    showWaitingNotice(app, 5000);
    EXPECT_EQ(app.toastText, words(30));
    showWaitingNotice(app, 9999);
    EXPECT_EQ(app.toastText, words(30));
    showWaitingNotice(app, 10000);
    EXPECT_EQ(app.toastText, "2 games are missing");
}

TEST(Toast, SurvivesTheTickWrap) {
    App app;
    toastAt(app, "wrapping", 0xFFFFFF00u);
    EXPECT_TRUE(toastVisible(app, 0xFFFFFF01u));
    EXPECT_TRUE(toastVisible(app, 0x00000100u));  // past the wrap, within 4000 ms
    EXPECT_FALSE(toastVisible(app, 0x00000EA0u));
}

}  // namespace
