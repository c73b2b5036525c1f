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

TEST(Toast, SurvivesTheTickWrap) {
    App app;
    toastAt(app, "wrapping", 0xFFFFFF00u);
    EXPECT_TRUE(toastVisible(app, 0xFFFFFF01u));
    EXPECT_TRUE(toastVisible(app, 0x00000100u));  // past the wrap, within 4000 ms
    EXPECT_FALSE(toastVisible(app, 0x00000EA0u));
}

}  // namespace
