#include <SDL.h>

#include <algorithm>

#include "library/play_records.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/progress_lines.h"

namespace ui {

namespace {

constexpr uint32_t kCardBack = packedColour(15, 15, 20);
constexpr uint32_t kQuickExitRed = packedColour(230, 80, 70, 230);
// The cards' band: below the header's title line, above the hint row.
constexpr int kGridTop = 95;
constexpr int kGridBottom = kHintRowTop;
// Between the band and the progress lines below it.
constexpr int kProgressGap = 10;
// The first row's top at no scroll.
constexpr int kGridFirstRow = 112;
// How far the selected card reaches past its row's box: 8 px larger on each side, and the
// ring of 5 px around it.
constexpr int kSelectedReach = 13;

// The integer form of fittedBox: the grid's cards sit on whole pixels.
SDL_Rect fittedRect(SDL_Texture* texture, int x, int y, int w, int h) {
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) {
        return SDL_Rect{x, y, w, h};
    }
    int fw = w, fh = static_cast<int>(static_cast<int64_t>(th) * w / tw);
    if (fh > h) {
        fh = h;
        fw = static_cast<int>(static_cast<int64_t>(tw) * h / th);
    }
    fw = std::max(fw, 1), fh = std::max(fh, 1);
    return SDL_Rect{x + (w - fw) / 2, y + (h - fh) / 2, fw, fh};
}

void drawGridCard(App& app, const library::System& entry, int i, bool selected, int x, int y, int w,
                  int h, int rr) {
    const library::Game& game = entry.games[i];
    if (game.system < 0 || game.system >= static_cast<int>(app.systems.size())) return;
    const library::System& system = app.systems[game.system];
    const uint32_t cardText = app.theme.cardText;
    if (selected) fillRoundRectI(app, x - 5, y - 5, w + 10, h + 10, rr + 4, app.theme.select);

    const library::LibraryEntry& record =
        app.library.entries[library::gameKey(system.romFolder, game.file)];
    // The system's name lies on the line of the Owned badge and the favourite's mark: between
    // them where they are.
    const auto drawSystemName = [&](int inset, int top) {
        const int left = record.owned ? rightOfOwnedBadge(app, x + 8) : x + inset;
        const int right = record.fav ? x + w - 40 - kMarkGap : x + w - inset;
        app.drawTextBox(0, system.name, left, top, right - left, 0, withAlpha(cardText, 170), 1);
    };
    bool fromState = false;
    SDL_Texture* picture = gamePicture(app, entry, game, fromState);
    if (picture && fromState) {
        fillRoundRectI(app, x, y, w, h, rr, kCardBack);
        app.drawTextureFill(picture, x, y + 30, w, h - 96);
        drawSystemName(8, y + 4);
        app.drawTextBox(0, game.title, x + 8, y + h - 62, w - 16, 58, cardText, 1);
    } else if (picture) {
        const SDL_Rect box = fittedRect(picture, x, y, w, h);
        fillRoundRectI(app, box.x, box.y, box.w, box.h, rr, kCardBack);
        app.drawTextureFill(picture, box.x, box.y, box.w, box.h);
    } else {
        fillRoundRectI(app, x, y, w, h, rr, scaleColour(system.colour, selected ? 0.9f : 0.55f));
        fillRoundRectI(app, x, y, w, 36, rr, packedColour(0, 0, 0, 60));
        drawSystemName(10, y + 6);
        app.drawTextBox(0, game.title, x + 10, y + 70, w - 20, h - 78, cardText, 1);
    }

    if (record.fav) {
        fillRoundRectI(app, x + w - 40, y + 8, 32, 32, 16, packedColour(0, 0, 0, 150));
        drawSparkle(app.renderer, x + w - 24.0f, y + 24.0f, 11, app.theme.accent);
    }
    if (record.owned) drawOwnedBadge(app, x + 8, y + 8);
    if (record.quick_exits > 1) {
        fillRoundRectI(app, x + 8, y + h - 34, 26, 26, 13, kQuickExitRed);
        app.drawText(0, "!", x + 21, y + h - 34, packedColour(255, 255, 255), 1);
    }
}

}  // namespace

void drawGamesGrid(App& app, library::System& entry, uint32_t) {
    const int n = static_cast<int>(entry.games.size());
    const int sel = entry.selected;
    const int C = std::max(cardMetrics.gridColumns, 1);
    const int cw = cardMetrics.gridCardWidth, ch = cardMetrics.gridCardHeight;
    const int gap = cardMetrics.gridColumnGap, pitch = ch + cardMetrics.gridRowGap;

    // The selected row is always the first or the second visible one, and shows whole between
    // the header and the hint row, the selected card's larger size and its ring too: the rows
    // above it give way where the two don't fit the band.
    const int r = sel / C;
    if (r < app.gamesGridRow) app.gamesGridRow = r;
    if (r > app.gamesGridRow + 1) app.gamesGridRow = r - 1;
    // The band ends above the progress lines standing above the hint row.
    const int bandBottom = std::min(kGridBottom, progressBottomLine(app) - kProgressGap);
    const int rowTop = r * pitch + kGridFirstRow;
    const int fitsBelow = rowTop + ch + kSelectedReach - bandBottom;
    const int fitsAbove = rowTop - kSelectedReach - kGridTop;
    const int target = std::min(std::max(app.gamesGridRow * pitch, fitsBelow), fitsAbove);
    app.gamesGridScroll +=
        (target - app.gamesGridScroll) * std::min(0.25f * app.animationScale, 1.0f);

    const int rr = app.theme.radius > 9 ? app.theme.radius / 2 : 4;
    const int x0 = (1280 - ((C - 1) * gap + C * cw)) / 2;
    // Only the rows inside the visible band are looked at, however long the list.
    const int firstRow =
        std::max(0, static_cast<int>((app.gamesGridScroll - 112 + 95 - ch) / pitch) - 1);
    // A row that scrolls past the header or into the hint row is cut at their edge, so that its
    // cards never lie over their texts.
    const SDL_Rect band{0, kGridTop, 1280, bandBottom - kGridTop};
    SDL_RenderSetClipRect(app.renderer, &band);
    for (int i = firstRow * C; i < n; ++i) {
        const int y = static_cast<int>((i / C) * pitch + kGridFirstRow - app.gamesGridScroll);
        if (y > 660) break;
        if (y + ch <= 95) continue;
        const int x = x0 + (gap + cw) * (i % C);
        if (i == sel) {
            drawGridCard(app, entry, i, true, x - 8, y - 8, cw + 16, ch + 16, rr);
        } else {
            drawGridCard(app, entry, i, false, x, y, cw, ch, rr);
        }
    }
    SDL_RenderSetClipRect(app.renderer, nullptr);
}

}  // namespace ui
