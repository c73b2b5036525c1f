#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/buttons.h"
#include "platform/utf8.h"
#include "tools/rename_run.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/drawing/text_layout.h"
#include "ui/overlays/tool_panels.h"
#include "ui/session/app.h"
#include "ui/session/frame_input.h"
#include "ui/session/library_tools.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

constexpr int kFirstRowY = 150;
constexpr int kRowPitch = 54;
constexpr int kNameWidth = 480;
// As much of the saves' note as the panel's width holds.
constexpr size_t kSavesNoteBytes = 110;

// A name on the lines its row holds. One too long for them keeps its end, where the region and
// the other tags are, and gives way in its middle, so that names that differ only there stay
// told apart.
void drawName(App& app, const std::string& name, int x, int y, uint32_t colour) {
    const TextMeasure measure = [&app](const std::string& part) { return app.textWidth(0, part); };
    const std::vector<std::string> lines =
        wrapKeepingEnd(name, kNameWidth, app.linesIn(0, kRowPitch), measure);
    for (size_t i = 0; i < lines.size(); ++i) {
        app.drawText(0, lines[i], x, y + static_cast<int>(i) * app.lineHeight(0), colour);
    }
}

}  // namespace

void App::drawRenamePreview() {
    drawVeil(renderer, 150);
    fillRoundRect(90, 40, 1100, 600, theme.radius, theme.panel);
    drawSparkle(renderer, 144, 96, 15, theme.accent);

    // An undo shows no rows: the files it gives back are read from the record as it goes.
    if (renameRun.busy() && renameRun.kind == tools::RenameRunKind::Undo) {
        drawText(2, "Restoring file names", 170, 70, theme.text);
        drawText(0, "Box art, saves and states go back with them.", 134, kFirstRowY, theme.textDim);
        drawButtonHints({buttonHint(kGlyphB, "Stop")});
        return;
    }
    const int32_t n = static_cast<int32_t>(renameRows.size());
    const std::string files = std::to_string(n) + (n == 1 ? " file" : " files");
    drawText(2, renameRun.busy() ? "Renaming " + files : files + " to rename", 170, 70, theme.text);
    const auto sizeOnly = std::count_if(renameRows.begin(), renameRows.end(),
                                        [](const tools::FixRename& row) { return row.sizeOnly; });
    if (sizeOnly > 0) {
        drawText(0, std::to_string(sizeOnly) + " matched by size only (marked ~)", 1150, 84,
                 theme.textDim, 2);
    }
    // Told before A: a save left under the old name would be taken for lost.
    if (!renameSavesNote.empty()) {
        drawText(0, platform::utf8Cut(renameSavesNote, kSavesNoteBytes), 1150, 112, theme.accent,
                 2);
    }

    const int32_t top = renamePreviewScroll;
    for (int32_t k = 0; k < kToolPanelPage && top + k < n; ++k) {
        const tools::FixRename& row = renameRows[static_cast<size_t>(top + k)];
        const int y = kFirstRowY + kRowPitch * k;
        drawName(*this, row.sizeOnly ? "~ " + row.from : row.from, 134, y, theme.textDim);
        drawText(0, "->", 630, y, theme.accent, 1);
        drawName(*this, row.to, 664, y, theme.text);
    }
    if (n > kToolPanelPage) {
        drawText(0,
                 std::to_string(top + 1) + "-" + std::to_string(std::min(n, top + kToolPanelPage)) +
                     " of " + std::to_string(n) + "  \xC2\xB7  Up/Down to scroll",
                 134, 592, theme.textDim);
    }
    drawText(0, "Box art, saves and states follow. Undo is in Settings.", 1146, 592, theme.textDim,
             2);
    if (renameRun.busy()) {
        drawButtonHints({buttonHint(kGlyphB, "Stop")});
        return;
    }
    drawButtonHints({buttonHint(kGlyphB, "Cancel"), buttonHint(kGlyphA, "Rename all")});
}

void renamePreviewInput(App& app, const FrameInput& input) {
    const int32_t n = static_cast<int32_t>(app.renameRows.size());
    if (input.directions.down && app.renamePreviewScroll + kToolPanelPage < n)
        ++app.renamePreviewScroll;
    if (input.directions.up && app.renamePreviewScroll > 0) --app.renamePreviewScroll;
    // While Rename all or Undo runs, B stops it after the game it is moving; the result then
    // closes the preview.
    if (app.renameRun.busy()) {
        if ((input.pressed & platform::kButtonB) != 0 && app.renameRun.running &&
            !app.renameRun.stopRequested) {
            app.renameRun.stop();
            toast(app, "Stopping after this game...");
        }
        return;
    }
    if ((input.pressed & platform::kButtonB) != 0) {
        app.renamePreviewOpen = false;
        app.renameRows.clear();
        toast(app, "No files were renamed");
        return;
    }
    if ((input.pressed & platform::kButtonA) != 0) renameAll(app);
}

}  // namespace ui
