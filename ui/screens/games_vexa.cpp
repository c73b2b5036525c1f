#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/resume_states.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/drawing/text_layout.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr uint32_t kBlack = packedColour(0, 0, 0);
constexpr uint32_t kWhite = packedColour(255, 255, 255);
// The big title's line, centred on the screen.
constexpr int kTitleWidth = 1080;
// How far apart the side cards stand, in card widths. A side card is 0.66 wide and the selected
// one 1.0 at 0.92 from it: 0.75 leaves every two neighbours the same gap of 0.09, beside the
// selected card and between two side cards, at every point of a scroll.
constexpr float kSidePitch = 0.75f;

int vexaCardWidth(const App& app) {
    const int base = app.tvLayout ? 270 : 250;
    return static_cast<int>(base * cardScale[cardSizeIndex(displayOptions.cardSize)]);
}

int vexaCardHeight(const App& app) {
    return static_cast<int>(vexaCardWidth(app) * 1.38f);
}

struct VexaCard {
    int index;
    float distance;
};

void easeScroll(App& app, int sel) {
    if (displayOptions.animations == Animations::Off) {
        app.gamesScroll = static_cast<float>(sel);
    } else {
        app.gamesScroll += (sel - app.gamesScroll) * std::min(0.18f * app.animationScale, 1.0f);
    }
    // However far the cursor jumped, the cards never lag more than 12 games behind it.
    app.gamesScroll = std::clamp(app.gamesScroll, sel - 12.0f, sel + 12.0f);
}

void drawVexaCard(App& app, const library::System& entry, int i, int sel, int W, int HB, float t,
                  uint32_t ticks) {
    const bool full = displayOptions.animations == Animations::Full;
    const library::Game& game = entry.games[i];
    const library::System& system = app.systems[game.system];
    const float d = i - app.gamesScroll, a = std::fabs(d), near = std::max(0.0f, 1 - a);
    const float bob = (i == sel && full) ? std::sin(2.4f * t) * 0.03f * near : 0;
    const float s = 0.66f + 0.34f * near + bob;
    const float off = a < 1 ? 0.92f * W * a : 0.92f * W + (a - 1) * kSidePitch * W;
    const float cx = d >= 0 ? 640 + off : 640 - off;
    float o = 1, slide = 0, drop = 0;
    if (full) {
        const float elapsed = static_cast<float>(ticks - app.screenChangedAt);
        const float e = std::clamp((elapsed - std::abs(i - sel) * 40.0f) / 420.0f, 0.0f, 1.0f);
        o = 1 - (1 - e) * (1 - e) * (1 - e);
        slide = d < 0 ? -(1 - o) : 1 - o;
        drop = (1 - o) * 60;
    }
    float cw = W * s, ch = HB * s;
    float x = (60 * a + 240) * slide + cx - cw / 2;
    float y = 330 - ch / 2 + (1 - near) * 34 - 10 * near + drop;
    if (x > 1280 || x + cw < 0) return;
    const int rr = app.theme.radius > 13 ? app.theme.radius / 2 : 6;

    bool fromState = false;
    SDL_Texture* picture = gamePicture(app, entry, game, fromState);
    if (picture) {
        const SDL_FRect box = fittedBox(picture, x, y, cw, ch);
        x = box.x, y = box.y, cw = box.w, ch = box.h;
    }
    const int al = static_cast<int>(std::max(40.0f, 255 - 48 * a) * o);
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    const int iw = static_cast<int>(std::lround(cw)), ih = static_cast<int>(std::lround(ch));

    app.fillRoundRect(x + 10, y + ch + 4 + 10 * (1 - near), cw - 20, 10, 5,
                      withAlpha(kBlack, al / 3));
    if (i == sel) {
        const float q = full ? (std::sin(3 * t) * 0.5f + 0.5f) * 26 + 22 : 35;
        for (int k = 3; k >= 1; --k) {
            app.fillRoundRect(x - 5 * k, y - 5 * k, cw + 10 * k, ch + 10 * k, rr + 5 * k,
                              withAlpha(app.theme.select, static_cast<int>(q * near * o / k)));
        }
        app.fillRoundRect(x - 4, y - 4, cw + 8, ch + 8, rr + 4,
                          withAlpha(app.theme.select, static_cast<int>(230 * near * o)));
    }
    if (picture) {
        app.fillRoundRect(x, y, cw, ch, rr, packedColour(12, 10, 18, al));
        SDL_SetTextureAlphaMod(picture, al);
        app.drawTextureFill(picture, x, y, cw, ch);
        SDL_SetTextureAlphaMod(picture, 255);
    } else {
        app.fillRoundRect(ix, iy, iw, ih, rr,
                          withAlpha(scaleColour(system.colour, 0.5f + 0.4f * near), al));
        app.fillRoundRect(ix, iy, iw, ih / 3.0f, rr, withAlpha(kWhite, al / 12));
        drawSparkle(app.renderer, ix + iw / 2.0f, iy + ih / 2.0f - 20, 22 * s,
                    withAlpha(app.theme.cardText, al / 2));
        // The lines between the sparkle and the card's bottom edge.
        app.drawTextBox(0, game.title, ix + 10, iy + ih - 90, iw - 20, 82,
                        withAlpha(app.theme.cardText, al), 1);
    }
    if (i == sel && near > 0.9f && full) {
        // A light band sweeps across the card once every 4.9 s.
        const float ph = std::fmod(0.45f * t, 2.2f);
        if (ph < 1) {
            const int sx = ix + static_cast<int>((iw + 80) * ph) - 80;
            for (int k = 0; k < 5; ++k) {
                const int stripX = sx + 10 * k;
                if (stripX >= ix && stripX + 10 <= ix + iw) {
                    app.fillRoundRect(stripX, iy, 10, ih, 0, withAlpha(kWhite, 14 + 4 * k));
                }
            }
        }
    }
    if (fromState) {
        const std::string origin =
            library::originOf(library::resumeStatePath(app.systems, app.library, game));
        if (!origin.empty()) {
            app.fillRoundRect(ix + 10, iy + ih - 44, iw - 20, 34, 10,
                              packedColour(20, 12, 40, static_cast<int>(al * 0.85f)));
            app.drawTextBox(0, "From your " + origin, ix + 15, iy + ih - 40, iw - 30, 0,
                            withAlpha(app.theme.accent, al), 1);
        }
    }
    const library::LibraryEntry& record =
        app.library.entries[library::gameKey(system.romFolder, game.file)];
    if (record.fav) {
        drawSparkle(app.renderer, ix + iw - 22.0f, iy + 22.0f, 11 * s,
                    withAlpha(app.theme.accent, al));
    }
    if (record.quick_exits > 1) {
        app.fillRoundRect(ix + 8, iy + ih - 30, 22, 22, 11, packedColour(230, 80, 70, al));
    }
}

void drawVexaDetails(App& app, const library::System& entry, int sel, float p0, uint32_t ticks) {
    if (sel != app.detailsSelection) {
        app.detailsSelection = sel;
        app.detailsChangedAt = ticks;
    }
    float f = p0;
    if (displayOptions.animations == Animations::Full) {
        const float u = std::min(static_cast<float>(ticks - app.detailsChangedAt) / 260.0f, 1.0f);
        f *= 1 - (1 - u) * (1 - u) * (1 - u);
    }
    const bool top = displayOptions.gameDetails == GameDetails::AtTheTop;
    if (displayOptions.gameDetails == GameDetails::Hidden) return;
    const int y = top ? 86 + static_cast<int>((1 - f) * -14)
                      : vexaTitleTop(app) + static_cast<int>((1 - f) * 18);
    const int alpha = static_cast<int>(255 * f);
    if (alpha <= 0) return;
    const library::Game& game = entry.games[sel];
    // One line each: the details line sits right below the title. A title too long for its
    // line gives way in its middle, so that its tags at the end, "(Japan) (Rev 1)", stay in
    // sight.
    const TextMeasure measure = [&app](const std::string& part) { return app.textWidth(2, part); };
    const std::vector<std::string> title = wrapKeepingEnd(game.title, kTitleWidth, 1, measure);
    if (!title.empty()) app.drawText(2, title[0], 640, y, withAlpha(app.theme.text, alpha), 1);
    // Under the cards the details line gives way to a toast of two lines that reaches it.
    const int detailsTop = y + (top ? 44 : 52);
    if (!top && toastVisible(app, SDL_GetTicks()) &&
        baseScreenToastTop(app) < detailsTop + app.lineHeight(0)) {
        return;
    }
    app.drawTextBox(0, gameDetailsText(app, game), 100, detailsTop, 1080, 0,
                    withAlpha(app.theme.textDim, alpha), 1);
}

}  // namespace

int vexaTitleTop(const App& app) {
    return vexaCardHeight(app) / 2 + 398;
}

int vexaSelectedCardLeft(const App& app) {
    // Grown by its bob of at most 3 %, and its glow of three 5 px layers.
    return 640 - static_cast<int>(vexaCardWidth(app) * 1.03f) / 2 - 15;
}

void drawGamesVexa(App& app, library::System& entry, uint32_t ticks) {
    const int n = static_cast<int>(entry.games.size());
    const int sel = entry.selected;
    const float t = ticks / 1000.0f;
    easeScroll(app, sel);

    const int W = vexaCardWidth(app);
    const int HB = vexaCardHeight(app);
    const int half = HB / 2;

    // Far cards first, so that the nearest is drawn on top; against the eased scroll, so the
    // order changes smoothly while the list moves.
    std::vector<VexaCard> cards;
    for (int i = std::max(sel - 7, 0); i < std::min(n, sel + 8); ++i) {
        cards.push_back({i, std::fabs(i - app.gamesScroll)});
    }
    std::stable_sort(cards.begin(), cards.end(),
                     [](const VexaCard& a, const VexaCard& b) { return a.distance > b.distance; });

    const float p0 = displayOptions.animations == Animations::Full ? app.entranceProgress(0) : 1.0f;
    app.drawGlowLine(376 + half, t, colourRed(app.theme.accent), colourGreen(app.theme.accent),
                     colourBlue(app.theme.accent), p0);
    for (const VexaCard& card : cards) drawVexaCard(app, entry, card.index, sel, W, HB, t, ticks);

    drawVexaDetails(app, entry, sel, p0, ticks);

    char position[32];
    std::snprintf(position, sizeof position, "%d / %d", sel + 1, n);
    app.drawText(0, position, 1220, 96, app.theme.textDim, 2);

    app.fillRoundRect(1000, 132, 220, 4, 2, withAlpha(app.theme.textDim, 60));
    const int tw = std::max(12, 220 / std::max(n, 1));
    const float p = n > 1 ? app.gamesScroll / (n - 1) : 0.0f;
    app.fillRoundRect(static_cast<int>((220 - tw) * p) + 1000, 132, tw, 4, 2, app.theme.accent);
}

}  // namespace ui
