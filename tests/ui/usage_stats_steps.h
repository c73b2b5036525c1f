#pragma once
// A setting changed from the home screen, for the end-to-end tests of its save: usage stats, off
// by default, turned on in the settings overlay, which saves as it closes.
#include <gtest/gtest.h>

#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/settings_steps.h"

namespace qxtest {

// The settings overlay's body left of its page column.
inline bool settingsShown(const Screenshot& shot) {
    return showsColour(shot, 64, 300, kBuiltInPanel, 4);
}

inline constexpr const char* kUsageStatsRow = "Send anonymous usage stats";

// System, the sixth page: Automatic updates, Performance overlay, crash reports, usage stats.
inline void turnUsageStatsOn(UiDriver& driver) {
    driver.pressKey("Tab");
    const Screenshot opened = screenShowing(driver, "1-settings", settingsShown);
    ASSERT_TRUE(settingsShown(opened)) << opened.path;
    for (int page = 0; page < 5; ++page) driver.pressKey("e");
    ASSERT_TRUE(selectSettingsRow(driver, kUsageStatsRow)) << driver.log();
    driver.pressKey("Return");
    driver.pressKey("Escape");
}

}  // namespace qxtest
