/*
 * Draws the shelf as rows of cards in a clipped band, with a text line about the selected entry
 * below it. The card size is worked out from the column count, and the band's height from what
 * stands at the bottom of the screen; together they give the number of rows in view and the row to
 * scroll to. The scroll position kept in App eases toward that row, and every card is placed
 * against it. The clip must be lifted before the text line, which lies below the band.
 */
#include <SDL.h>

#include <algorithm>
#include <string>

#include "library/install_hints.h"
#include "platform/text_utils.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/progress_lines.h"
#include "ui/session/shelf_entry.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

// The rows' band and the info line below it.
constexpr int kGridClipTop = 108;
constexpr int kGridClipBottom = 582;
constexpr int kGridInfoTop = 592;
constexpr int kInfoGap = 10;

// The installed test comes first, so a missing install is reported before anything else about the
// entry.
std::string gridInfoLine(const library::System& entry) {
    if (!entry.installed)
        return library::notInstalledInfo(entry, library::shippedInstallPackages());
    if (entry.isCollection) return entry.name;
    return library::launchesWithLine(entry, library::shippedInstallPackages());
}

// The name over the count line, in the box (left, width); a name of more lines grows upward
// from its place, up to the card's top edge, and is cut with an ellipsis where that ends.
void drawCardTexts(App& app, const std::string& name, const std::string& count, int left, int width,
                   int align, int y, int h, uint32_t colour) {
    // For a card 185 high the count starts at y + 98 and the name may use the 90 px from y + 8
    // down to it. A name of one line starts at y + 52, and each further line moves that up by one
    // line height.
    const int countTop = y + 6 + h / 2;
    const int highest = y + 8;
    const int lines =
        static_cast<int>(app.textLines(1, name, width, app.linesIn(1, countTop - highest)).size());
    const int top = std::max(highest, y - 40 + h / 2 - (lines - 1) * app.lineHeight(1));
    // The box ends where the count begins, so the name can't run into it.
    app.drawTextBox(1, name, left, top, width, countTop - top, colour, align);
    app.drawTextBox(0, count, left, countTop, width, 0, colour, align);
}

}  // namespace

void drawHomeGrid(App& app, uint32_t ticks) {
    const int columns = homeGridColumns();
    // Four columns give a column of 295, a card of 273 by 185 and a row of 207 px; three give 394,
    // 372 by 252 and 274.
    const int columnWidth = 1182 / columns;
    const int w = columnWidth - 22;
    const int h = static_cast<int>(w * 0.68);
    const int rowHeight = h + 22;
    // The info line and the rows end above the progress lines standing above the hint row.
    const int infoTop = std::min(kGridInfoTop, std::min(kHintRowTop, progressBottomLine(app)) -
                                                   kInfoGap - app.lineHeight(0));
    const int clipBottom = std::min(kGridClipBottom, infoTop - kInfoGap);
    // The full band counts as 450 px, less what the progress lines take from it. With their limit
    // at 600 and a line height of 30, the info line moves to 560 and the clip to 550, leaving 418
    // px: two rows of 207. At least one row is kept, which also keeps the scroll sums below
    // meaningful.
    const int visibleRows = std::max(1, (450 - (kGridClipBottom - clipBottom)) / rowHeight);
    const int n = static_cast<int>(app.shelf.size());
    // Rounded up, so 9 entries in 4 columns make 3 rows.
    const int rows = (n + columns - 1) / columns;
    const int sel = app.shelfSelection;
    const bool full = displayOptions.animations == Animations::Full;
    const int r = app.theme.radius;

    // Keeps the selected row near the middle without scrolling past the last row. The max with 0
    // has to come last: with fewer rows than fit, rows - visibleRows is negative.
    const int top = std::max(std::min(sel / columns - visibleRows / 2, rows - visibleRows), 0);
    if (displayOptions.animations == Animations::Off) {
        app.homeScrollPos = static_cast<float>(top);
    } else {
        // Counted in rows, not pixels, so it is multiplied by rowHeight where the cards are
        // placed.
        app.homeScrollPos += (top - app.homeScrollPos) * std::min(0.2f * app.animationScale, 1.0f);
    }

    const SDL_Rect clip{0, kGridClipTop, 1280, clipBottom - kGridClipTop};
    SDL_RenderSetClipRect(app.renderer, &clip);
    const uint32_t sinceChange = ticks - app.screenChangedAt;
    for (int i = 0; i < n; ++i) {
        const library::System* entry = shelfEntry(app, app.shelf[i]);
        // The place stays empty, because a card's position comes from its index in the shelf.
        if (entry == nullptr) continue;
        float o = 1;
        float drop = 0;
        if (full) {
            // Cards enter in shelf order, 25 ms apart: entry 8 starts after 200 ms and has arrived
            // after 620 ms.
            const float e =
                std::clamp((static_cast<float>(sinceChange) - 25.0f * i) / 420.0f, 0.0f, 1.0f);
            o = 1 - (1 - e) * (1 - e) * (1 - e);
            drop = (1 - o) * 40;
        }
        const int y = static_cast<int>((i / columns - app.homeScrollPos) * rowHeight + 120 + drop);
        // Cards out of the band are left out before their covers and texts are worked out.
        if (y >= 571 || y + h <= 107) continue;
        const int cx = (i % columns) * columnWidth;
        const int x = cx + 60;
        const int centre = cx + 49 + columnWidth / 2;
        const uint32_t bodyAlpha = static_cast<uint32_t>(255 * o);
        int ta = 0;
        if (i == sel) {
            // The ring is a larger rectangle under the card, 5 px wider on each side, so it must
            // be drawn before the body.
            fillRoundRectI(app, cx + 55, y - 5, columnWidth - 12, h + 10, r + 4,
                           withAlpha(app.theme.select, bodyAlpha));
            const uint32_t body = withAlpha(entry->colour, bodyAlpha);
            fillRoundRectI(app, x, y, w, h, r, body);
            fillRoundRectOnBody(app, x, y, w, h / 3, r,
                                packedColour(255, 255, 255, static_cast<uint32_t>(28 * o)), body,
                                h);
            ta = static_cast<int>(255 * o);
        } else {
            const uint32_t body = withAlpha(scaleColour(entry->colour, 0.6f), bodyAlpha);
            fillRoundRectI(app, x, y, w, h, r, body);
            fillRoundRectOnBody(app, x, y, w, h / 3, r,
                                packedColour(255, 255, 255, static_cast<uint32_t>(14 * o)), body,
                                h);
            ta = static_cast<int>(190 * o);
        }
        bool cover = false;
        if (!entry->isCollection) {
            // The result decides the text layout: with covers the texts keep to the left half,
            // without them they are centred over the card.
            cover =
                app.drawCoverFan(app.shelf[i], centre, y + 12, columnWidth / 2 - 23, h - 24, ta);
        }
        const uint32_t tc = withAlpha(app.theme.cardText, static_cast<uint32_t>(ta));
        const size_t games = entry->games.size();
        const std::string count = std::to_string(games) + (games == 1 ? " game" : " games");
        if (cover) {
            drawCardTexts(app, entry->name, count, cx + 78, columnWidth / 2 - 31, 0, y, h, tc);
        } else {
            const int wrap = columnWidth - 52;
            drawCardTexts(app, entry->name, count, centre - wrap / 2, wrap, 1, y, h, tc);
        }
        // Drawn last, so the shade dims the covers and texts as well as the body.
        if (!entry->installed) fillRoundRectI(app, x, y, w, h, r, packedColour(0, 0, 0, 120));
    }
    SDL_RenderSetClipRect(app.renderer, nullptr);

    const library::System* selected = selectedShelfEntry(app);
    if (selected != nullptr) drawHomeInfoLine(app, gridInfoLine(*selected), infoTop);
}

}  // namespace ui
