/*
 * Draws the collector's shelf: a row of upright spines on a board, with the selected one opened to
 * show its cover. Each frame moves app.shelfScroll part of the way to the selection, then walks
 * the spines from left to right, turning list positions into screen positions and stopping past
 * the right edge. Closed and open spines share a base line at y = 548, where the board is drawn
 * over the row's end. The entry must have games and a selection in range, which drawGamesAt sees
 * to.
 */
#include <SDL.h>

#include <algorithm>

#include "library/play_records.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"

namespace ui {

namespace {

// From one spine's left edge to the next: the 64 px spine and a 10 px gap.
constexpr int kPitch = 74;
constexpr int kSpineWidth = 64;
constexpr int kOpenWidth = 250;  // the selected spine, turned to show its cover
constexpr uint32_t kCardBack = packedColour(15, 15, 20);

void drawSpine(App& app, const library::Game& game, const library::System& system, int i, int xs,
               const library::LibraryEntry& record) {
    // Varies the heights by position, so a spine looks the same each frame: indexes 0, 1, 2, 3
    // give 0, 37, 4, 41. The top drops by j and the height shrinks by j, which keeps the bottom at
    // 548.
    const int j = (37 * i) % 70;
    // The shade also follows the position, cycling through 0.62, 0.74 and 0.86 of the system's
    // colour.
    fillRoundRectI(app, xs, 158 + j, kSpineWidth, 390 - j, 4,
                   scaleColour(system.colour, 0.62f + 0.12f * ((7 * i) % 3)));
    fillRoundRectI(app, xs, 168 + j, kSpineWidth, 4, 0, packedColour(255, 255, 255, 30));
    fillRoundRectI(app, xs, 534, kSpineWidth, 4, 0, packedColour(0, 0, 0, 60));
    // Cut with an ellipsis to the spine's length, so it never ends inside a letter.
    const std::string shown = app.fitText(0, game.title, 310 - j);
    SDL_Texture* title =
        shown.empty() ? nullptr : app.textTexture(app.fonts[0], 0, shown, app.theme.cardText, 0);
    int tw = 0, th = 0;
    if (title && SDL_QueryTexture(title, nullptr, nullptr, &tw, &th) == 0 && tw > 0) {
        const int length = std::min(tw, 310 - j);
        const SDL_Rect source{0, 0, length, th};
        // The target is laid out unrotated around the centre of the title's place, because the
        // copy turns it about its own centre. Turned, it runs down from 182 + j and ends at 492 at
        // most, above the favourite's mark.
        const float cx = xs + 32.0f, cy = 182.0f + j + length / 2.0f;
        const SDL_FRect target{cx - length / 2.0f, cy - th / 2.0f, static_cast<float>(length),
                               static_cast<float>(th)};
        SDL_RenderCopyExF(app.renderer, title, &source, &target, 90.0, nullptr, SDL_FLIP_NONE);
    }
    if (record.fav) drawSparkle(app.renderer, xs + 32.0f, 508.0f, 9, app.theme.accent);
    if (record.owned) fillRoundRectI(app, xs + 26, 526, 12, 12, 6, app.theme.accent);
}

void drawOpenSpine(App& app, const library::System& entry, const library::Game& game,
                   const library::System& system, int xs, const library::LibraryEntry& record) {
    bool fromState = false;
    SDL_Texture* cover = gamePicture(app, entry, game, fromState);
    int tw = 0, th = 0;
    // A cover that cannot be measured is treated as none, so the division by tw below is never by
    // zero.
    if (cover && (SDL_QueryTexture(cover, nullptr, nullptr, &tw, &th) != 0 || tw <= 0)) {
        cover = nullptr;
    }
    // The height follows from the fixed width of 250: a 600x800 cover gets 333 px. Taller results
    // stop at 430, and without a cover the card is 350 high.
    const int hh =
        cover ? std::min(static_cast<int>(static_cast<int64_t>(th) * 250 / tw), 430) : 350;
    const int top = cover ? 548 - hh : 198;
    // The selection frame reaches 5 px past the card on each side; 543 - hh is 5 px above its top.
    fillRoundRectI(app, xs - 5, 543 - hh, kOpenWidth + 10, hh + 10, 10, app.theme.select);
    if (cover) {
        fillRoundRectI(app, xs, top, kOpenWidth, hh, 6, kCardBack);
        const SDL_Rect target{xs, top, kOpenWidth, hh};
        SDL_RenderCopy(app.renderer, cover, nullptr, &target);
    } else {
        fillRoundRectI(app, xs, 198, kOpenWidth, 350, 6, scaleColour(system.colour, 0.9f));
        // Right of the Owned badge, which lies on the same line.
        const int nameLeft = record.owned ? rightOfOwnedBadge(app, xs + 8) : xs + 12;
        // The width is what remains up to 12 px before the card's right edge, wherever the name
        // starts.
        app.drawTextBox(0, system.name, nameLeft, 212, xs + 238 - nameLeft, 0,
                        withAlpha(app.theme.cardText, 170), 1);
        app.drawTextBox(1, game.title, xs + 12, 268, 226, 270, app.theme.cardText, 1);
    }
    if (record.owned) drawOwnedBadge(app, xs + 8, 556 - hh);
}

}  // namespace

void drawGamesShelf(App& app, library::System& entry, uint32_t) {
    const int n = static_cast<int>(entry.games.size());
    // The scroll below covers 22% of the remaining distance per frame at an animation scale of 1;
    // the cap at 1 keeps it from overshooting. For index 10 it heads for 740 + 125 - 640 = 225.
    const int sel = entry.selected;
    // Centres the selected spine on x = 640.
    app.shelfScroll +=
        ((kPitch * sel + 125 - 640) - app.shelfScroll) * std::min(0.22f * app.animationScale, 1.0f);

    // Spines left of the screen are skipped without a look at their game.
    const int first = std::max(0, static_cast<int>(app.shelfScroll / kPitch) - 1);
    // The estimate ignores the open spine's extra width, so it can pass a selected spine that is
    // still partly visible: scrolled 200 px past its left edge, first is sel + 1 while 50 px still
    // show. Starting no later than sel keeps it drawn.
    for (int i = std::min(first, sel); i < n; ++i) {
        const int width = i == sel ? kOpenWidth : kSpineWidth;
        // Spines after the open one move right by 186 px, the width it gains, so the gaps stay
        // equal.
        const float x = static_cast<float>(kPitch * i + (i > sel ? kOpenWidth - kSpineWidth : 0));
        const int xs = static_cast<int>(x - app.shelfScroll);
        // Positions only grow with i, so nothing further right can be visible.
        if (xs > 1280) break;
        if (xs + width < 0) continue;
        const library::Game& game = entry.games[i];
        // A game without a valid system is not drawn, but its place stays empty because positions
        // depend on the index alone.
        if (game.system < 0 || game.system >= static_cast<int>(app.systems.size())) continue;
        const library::System& system = app.systems[game.system];
        const library::LibraryEntry& record =
            app.library.entries[library::gameKey(system.romFolder, game.file)];
        if (i == sel) {
            drawOpenSpine(app, entry, game, system, xs, record);
        } else {
            drawSpine(app, game, system, i, xs, record);
        }
    }

    fillRoundRectI(app, 20, 548, 1240, 16, 6, withAlpha(scaleColour(app.theme.panel, 1.8f), 255));
    app.drawTextBox(0, gameDetailsText(app, entry.games[sel]), 40, 578, 1200, 0, app.theme.textDim,
                    1);
}

}  // namespace ui
