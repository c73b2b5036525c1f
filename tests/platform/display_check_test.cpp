/*
 * Checks, from one table of cases, which combinations of a video driver, a requested driver list
 * and a DISPLAY value count as having a display; an empty reason means there is one.
 */
#include "platform/display_check.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayCheck, SdlsStandInsAreADisplayOnlyWhenSdlVideoDriverNamesThem) {
    struct Case {
        const char* driver;
        const char* requested;
        const char* display;
        const char* reason;
    };
    const Case cases[] = {
        {"x11", "", ":0", ""},
        {"wayland", "", "", ""},
        {"KMSDRM", "", "", ""},
        {"offscreen", "", "", "no display (DISPLAY is empty)"},
        {"dummy", "", "", "no display (DISPLAY is empty)"},
        {"offscreen", "", ":7", "no display (DISPLAY :7 can't be opened)"},
        {"offscreen", "x11", ":7", "no display (DISPLAY :7 can't be opened)"},
        {"evdev", "dummy", "", "no display (DISPLAY is empty)"},
        {"dummy", "dummy", "", ""},
        {"offscreen", "x11,OffScreen", ":7", ""},
        {"dummy", "dummy2", "", "no display (DISPLAY is empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.driver << " asked " << c.requested);
        EXPECT_EQ(platform::noDisplayReason(c.driver, c.requested, c.display), c.reason);
    }
}

}  // namespace
