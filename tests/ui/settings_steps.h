#pragma once
// The settings overlay's rows walked by their labels, for the end-to-end tests of the test
// build, which logs the label of the row the overlay shows selected each time it changes ("test
// build: settings row <label>") before the key fence of that frame. A walk that counts its
// presses lands on another row when the rows change on the way (a sign-in adds two, an unlink
// that ends renames one, a page scrolled); a walk to a label ends on the row it names.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ui_driver.h"

namespace qxtest {

// More than any page's rows.
inline constexpr int kMostSettingsRows = 16;

// The label of the row the settings overlay shows selected, as the log says it last; empty when
// the overlay is closed.
inline std::string selectedSettingsRow(const UiDriver& driver) {
    const std::string mark = "test build: settings row ";
    const std::string log = driver.log();
    const size_t at = log.rfind(mark);
    if (at == std::string::npos) return "";
    const size_t start = at + mark.size();
    std::string label = log.substr(start, log.find('\n', start) - start);
    if (!label.empty() && label.back() == '\r') label.pop_back();
    return label;
}

// With the overlay open on the row's page: Down until the selected row is the one labelled
// `label`, each press read before the next is sent. False when the page's rows went round
// without it.
inline bool selectSettingsRow(UiDriver& driver, const std::string& label) {
    for (int press = 0; selectedSettingsRow(driver) != label; ++press) {
        if (press == kMostSettingsRows) return false;
        driver.pressKey("Down");
    }
    return true;
}

}  // namespace qxtest
