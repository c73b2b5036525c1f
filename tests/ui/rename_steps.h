#pragma once
// A step the end-to-end tests of Rename all share: the file names checked until the preview
// shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/library_records.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace qxtest {

// Once the library check has taken in `games` games (Windows moves no file that its worker
// holds open), presses F5 ("Fix file names") and waits for the rename preview, its screenshot
// named `name`.
inline void openRenamePreview(UiDriver& driver, size_t games, const std::string& name) {
    ASSERT_TRUE(waitUntil([&] { return snapshotPaths(driver.configFolder()).size() == games; }));
    driver.pressKey("F5");
    const Screenshot preview = screenShowing(driver, name, renamePreviewShown);
    ASSERT_TRUE(renamePreviewShown(preview)) << preview.path;
}

}  // namespace qxtest
