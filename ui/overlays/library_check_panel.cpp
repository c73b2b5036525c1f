/*
 * Draws the library check panel and handles its buttons. Drawing and input each fetch the current
 * change lines and clamp the shared libraryCheckScroll to them, so neither depends on the other
 * having run first. Up and down scroll by one line, Y accepts the card's present state as the new
 * snapshot, and A or B closes the panel.
 */
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/buttons.h"
#include "platform/utf8.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/drawing/text_layout.h"
#include "ui/overlays/tool_panels.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/frame_input.h"
#include "ui/session/library_tools.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

// A limit in bytes, not characters: text with multi-byte UTF-8 characters is cut after fewer of
// them.
constexpr size_t kLineTextBytes = 70;
constexpr int kTextLeft = 184;
constexpr int kTextWidth = 912;
// A line's text begins after its badge and ends where the page count does.
constexpr int kLineTextX = 320;
// Equals kTextLeft + kTextWidth (184 + 912), so the lines, the page count and the summary share
// one right edge.
constexpr int kLineTextEnd = 1096;
constexpr int kFirstLineY = 228;
constexpr int kFootnoteY = 560;
// The bottom of the panel drawn below: top 70 plus height 560. The footnote's box is as high as
// the room left above it.
constexpr int kPanelBottom = 630;

// The first bytes of a line, with the ellipsis when that left some out.
std::string lineText(const std::string& text) {
    const std::string cut = platform::utf8Cut(text, kLineTextBytes);
    return cut.size() < text.size() ? cut + kEllipsis : cut;
}

// The first visible line kept where a page still has lines to show, also after the list
// shrank under it.
int32_t clampedScroll(int32_t scroll, size_t lines) {
    // A list shorter than a page gives a negative difference; raising it to 0 keeps the range
    // valid for std::clamp, which needs its low bound not above its high one.
    const int32_t last = std::max(0, static_cast<int32_t>(lines) - kToolPanelPage);
    return std::clamp(scroll, 0, last);
}

}  // namespace

void App::drawLibraryCheck() {
    drawVeil(renderer, 150);
    fillRoundRect(140, 70, 1000, 560, theme.radius, theme.panel);
    drawSparkle(renderer, 194, 126, 15, theme.accent);
    drawText(2, "Library check", 220, 100, theme.text);

    // Fetched once per draw, so that the summary, the lines and the hints agree.
    const std::vector<LibraryCheckLine> lines = libraryChangeLines(*this);
    drawTextBox(0, libraryCheckSummary(*this, lines), kTextLeft, 162, kTextWidth, kFirstLineY - 162,
                theme.textDim);

    libraryCheckScroll = clampedScroll(libraryCheckScroll, lines.size());
    const int32_t n = static_cast<int32_t>(lines.size());
    for (int32_t k = 0; k < kToolPanelPage && libraryCheckScroll + k < n; ++k) {
        const LibraryCheckLine& line = lines[static_cast<size_t>(libraryCheckScroll + k)];
        // Rows are 42 px apart and 26 px high. An eighth row would end at 548, still above the
        // footnote at 560, but a ninth would start at 564, which limits how large kToolPanelPage
        // may be.
        const int y = kFirstLineY + 42 * k;
        fillRoundRect(
            184, static_cast<float>(y), 120, 26, 13,
            line.missing ? packedColour(230, 80, 70, 230) : packedColour(240, 170, 60, 230));
        drawText(0, line.missing ? "Missing" : "Changed", 244, y, packedColour(255, 255, 255), 1);
        drawTextBox(0, lineText(line.text), kLineTextX, y, kLineTextEnd - kLineTextX, 0,
                    theme.text);
    }
    // The position is shown only when the list needs scrolling. It counts from 1: a scroll of 4
    // reads "5-", and the end is capped at n for a last page.
    if (n > kToolPanelPage) {
        drawText(0,
                 std::to_string(libraryCheckScroll + 1) + "-" +
                     std::to_string(std::min(libraryCheckScroll + kToolPanelPage, n)) + " of " +
                     std::to_string(n),
                 kLineTextEnd, 114, theme.textDim, 2);
    }
    drawTextBox(0,
                "\"Changed\" means the file isn't the same as before, e.g. a damaged copy from a "
                "recovery tool.",
                kTextLeft, kFootnoteY, kTextWidth, kPanelBottom - kFootnoteY, theme.textDim);
    // Y does nothing on an empty list, so its hint is left out then.
    if (lines.empty()) {
        drawButtonHints({buttonHint(kGlyphB, "Close")});
    } else {
        drawButtonHints(
            {buttonHint(kGlyphY, "Accept SD card as it is"), buttonHint(kGlyphB, "Close")});
    }
}

void libraryCheckInput(App& app, const FrameInput& input) {
    const size_t n = libraryChangeLines(app).size();
    app.libraryCheckScroll = clampedScroll(app.libraryCheckScroll, n);
    // Scrolling down stops once the last line is on the page.
    if (input.directions.down && app.libraryCheckScroll + kToolPanelPage < static_cast<int32_t>(n))
        ++app.libraryCheckScroll;
    if (input.directions.up && app.libraryCheckScroll > 0) --app.libraryCheckScroll;
    if ((input.pressed & platform::kButtonY) != 0 && n > 0) {
        // Checked before the snapshot is touched; when refused, the panel stays open.
        if (refusedWhileDataFolderAway(app)) return;
        // The check's own message says whether the new snapshot was written.
        std::string message;
        app.librarySnapshot.accept(message);
        // The panel closes whatever accept reported; the toast carries its message.
        app.libraryCheckOpen = false;
        toast(app, message);
        return;
    }
    if ((input.pressed & (platform::kButtonA | platform::kButtonB)) != 0)
        app.libraryCheckOpen = false;
}

}  // namespace ui
