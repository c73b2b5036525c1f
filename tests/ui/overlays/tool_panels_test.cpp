// The library-check panel and the rename preview: their paging, their buttons and what they
// draw, over the real library check on a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/rom_scan.h"
#include "platform/buttons.h"
#include "tests/ui/game_library_fixture.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/overlays/tool_panels.h"
#include "ui/session/frame_input.h"
#include "ui/session/library_tools.h"
#include "ui/session/ui_session.h"

namespace {

using namespace ui;
using namespace tools;

// One frame's input with only these buttons newly pressed and the other fields at their defaults,
// so each call that takes it stands for a single press.
FrameInput press(uint64_t buttons) {
    FrameInput input;
    input.pressed = buttons;
    return input;
}
FrameInput down() {
    FrameInput input;
    input.directions.down = true;
    return input;
}
FrameInput up() {
    FrameInput input;
    input.directions.up = true;
    return input;
}

// Runs the panels' input handlers on a session without drawing, so these tests read scroll
// positions, flags, toasts and files, not pixels.
class ToolPanelsTest : public qxtest::GameLibraryTest {
protected:
    // A check that finds `count` games missing.
    void missingGames(int count) {
        // The games must be on disk before the first snapshot, which is the baseline. Removing the
        // folder and rescanning then makes each of them count as missing. Both joins matter:
        // without them the folder could go while the first snapshot is still being taken, or the
        // lines be read before the second is done.
        for (int i = 0; i < count; ++i) rom("snes", "Game " + std::to_string(i) + ".sfc");
        start({qxtest::snesSystem()});
        startLibrarySnapshot(ui);
        ui.librarySnapshot.join();
        std::filesystem::remove_all(data() + "/roms/snes");
        ui.rescanAll();
        ui.librarySnapshot.join();
        // A failed assertion here leaves only this helper, and the calling test runs on.
        ASSERT_EQ(libraryChangeLines(ui).size(), static_cast<size_t>(count));
        ui.openLibraryCheck();
        ASSERT_TRUE(ui.libraryCheckOpen);
    }
};

TEST_F(ToolPanelsTest, TheLibraryCheckPagesEightLinesAndYAcceptsWhatIsThereNow) {
    // Ten lines with eight to a page leave 10 - 8 = 2 as the furthest scroll, so the third press
    // down changes nothing.
    missingGames(10);
    libraryCheckInput(ui, down());
    libraryCheckInput(ui, down());
    EXPECT_EQ(ui.libraryCheckScroll, 2);  // lines 3 to 10
    libraryCheckInput(ui, down());
    EXPECT_EQ(ui.libraryCheckScroll, 2);
    libraryCheckInput(ui, up());
    EXPECT_EQ(ui.libraryCheckScroll, 1);

    // The folder is gone by now, so accepting what is there saves a snapshot without rows: it must
    // still load, and nothing counts as missing any more.
    libraryCheckInput(ui, press(platform::kButtonY));
    EXPECT_FALSE(ui.libraryCheckOpen);
    EXPECT_EQ(ui.toastText, "Snapshot updated: Quorvex now tracks the games on your SD card");
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    std::vector<SnapRecord> rows;
    ASSERT_TRUE(LibrarySnapshot::load("sdmc:/config/quorvex/library-snapshot.tsv", rows));
    EXPECT_TRUE(rows.empty());

    // With nothing listed Y does nothing; A and B close.
    ui.openLibraryCheck();
    // The toast of the accepted snapshot would still be set and hide whether this press wrote one.
    ui.toastText.clear();
    libraryCheckInput(ui, press(platform::kButtonY));
    EXPECT_TRUE(ui.libraryCheckOpen);
    EXPECT_EQ(ui.toastText, "");
    libraryCheckInput(ui, press(platform::kButtonB));
    EXPECT_FALSE(ui.libraryCheckOpen);
    ui.openLibraryCheck();
    libraryCheckInput(ui, press(platform::kButtonA));
    EXPECT_FALSE(ui.libraryCheckOpen);
}

TEST_F(ToolPanelsTest, TheRenamePreviewScrollsAndBCancelsWithNothingRenamed) {
    rom("snes", "a.sfc", "a");
    start({qxtest::snesSystem()});
    // Nine rows, one more than the eight that fit, so the scroll stops at 9 - 8 = 1. Only the
    // first row names a file that exists, which is the one checked after the cancel.
    for (int i = 0; i < 9; ++i) {
        ui.renameRows.push_back({"sdmc:/roms/snes", i == 0 ? "a.sfc" : "x.sfc", "A.sfc", false});
    }
    ui.renamePreviewOpen = true;
    renamePreviewInput(ui, down());
    renamePreviewInput(ui, down());
    EXPECT_EQ(ui.renamePreviewScroll, 1);
    renamePreviewInput(ui, up());
    renamePreviewInput(ui, up());
    EXPECT_EQ(ui.renamePreviewScroll, 0);
    renamePreviewInput(ui, press(platform::kButtonB));
    EXPECT_FALSE(ui.renamePreviewOpen);
    EXPECT_TRUE(ui.renameRows.empty());
    EXPECT_EQ(ui.toastText, "No files were renamed");
    EXPECT_TRUE(qxtest::pathExists(data() + "/roms/snes/a.sfc"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/rename-undo.tsv"));

    // A when no rename can be done: nothing moves, and the count says so.
    ui.renameRows = {{"sdmc:/roms/snes", "gone.sfc", "Gone (USA).sfc", false}};
    ui.renamePreviewOpen = true;
    // The renames run on a worker. Its result reaches the session only through takeRenameResult,
    // so the join has to come first and the toast can be read only after both.
    renamePreviewInput(ui, press(platform::kButtonA));
    ui.renameRun.join();
    takeRenameResult(ui);
    EXPECT_FALSE(ui.renamePreviewOpen);
    EXPECT_EQ(ui.toastText, "Renamed 0 files. Undo is in Settings");
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/rename-undo.tsv"));
}

class ToolPanelsDrawTest : public qxtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    }
    void TearDown() override {
        // The workers stop before the base class takes down what they may still be using.
        stopLibraryWorkers(app_);
        DrawTest::TearDown();
    }
    // Red clearly above green and blue: the missing badge; red and green above blue: changed.
    bool missingBadge(int y) {
        // One pixel in the badge column decides. Green below 110 here and above 130 for a changed
        // badge keeps the two apart, so no pixel passes for both.
        const uint32_t c = screen_.at(190, y);
        return colourRed(c) > 180 && colourGreen(c) < 110 && colourBlue(c) < 110;
    }
    bool changedBadge(int y) {
        const uint32_t c = screen_.at(190, y);
        return colourRed(c) > 180 && colourGreen(c) > 130 && colourBlue(c) < 90;
    }
    // True when at least one pixel of the box is within 39 of the accent in each channel. The
    // margin lets the softened edges of thin glyphs count.
    bool accentIn(int x, int y, int w, int h) {
        for (int yy = y; yy < y + h; ++yy) {
            for (int xx = x; xx < x + w; ++xx) {
                const uint32_t c = screen_.at(xx, yy);
                if (std::abs(colourRed(c) - colourRed(app_.theme.accent)) < 40 &&
                    std::abs(colourGreen(c) - colourGreen(app_.theme.accent)) < 40 &&
                    std::abs(colourBlue(c) - colourBlue(app_.theme.accent)) < 40)
                    return true;
            }
        }
        return false;
    }
};

TEST_F(ToolPanelsDrawTest, TheLibraryCheckBadgesEachLineMissingOrChanged) {
    qxtest::writeFile(data() + "/roms/snes/Gone.sfc", "gone");
    qxtest::writeFile(data() + "/roms/snes/Changed.sfc", "before");
    app_.systems = {qxtest::snesSystem()};
    library::scanSystem(app_.systems[0], 0);
    startLibrarySnapshot(app_);
    app_.librarySnapshot.join();
    std::filesystem::remove(data() + "/roms/snes/Gone.sfc");
    // The new content is 17 bytes against 6, so the file differs in size and not just in its time
    // of writing.
    qxtest::writeFile(data() + "/roms/snes/Changed.sfc", "after, and longer");
    library::scanSystem(app_.systems[0], 0);
    startLibrarySnapshot(app_);
    app_.librarySnapshot.join();

    app_.drawLibraryCheck();
    // Lines are 42 pixels apart: the missing game at 240, the changed one at 282, and 324 is where
    // a third would be.
    EXPECT_TRUE(missingBadge(240));
    EXPECT_TRUE(changedBadge(282));
    EXPECT_FALSE(missingBadge(324) || changedBadge(324));
}

TEST_F(ToolPanelsDrawTest, TheRenamePreviewDrawsOneRowPerProposal) {
    app_.renameRows = {{"sdmc:/roms/snes", "a.sfc", "A (USA).sfc", false}};
    app_.drawRenamePreview();
    // The "->" of the first row in the accent colour, none where a second row would be.
    EXPECT_TRUE(accentIn(618, 150, 24, 24));
    // Rows are 54 pixels apart, and 150 + 54 = 204.
    EXPECT_FALSE(accentIn(618, 204, 24, 24));
}

}  // namespace
