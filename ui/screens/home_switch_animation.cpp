/*
 * Animates home cards in two steps: cardSwitchOf turns progress values and the tick into scale,
 * offset, angle and flip, and drawSwitchedCard applies them. A card with nothing to change is
 * drawn directly. Others are painted into one texture kept in App and copied out transformed,
 * before the next card reuses it.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "ui/drawing/solid_fills.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265358979f;
// The spiral's entrance ellipse around the screen centre: horizontal radius, vertical share.
constexpr float kSpiralRadius = 576;
constexpr float kSpiralSqueeze = 0.55f;
// Room around the card for its selection ring.
constexpr int kMargin = 10;

// Exact comparison works because at u = 0, o = 1 and f = 0 both animations yield exactly these
// values, so a resting card skips the texture.
bool neutral(const CardSwitch& c) {
    return c.angle == 0 && c.scale == 1 && c.height == 1 && c.dx == 0 && c.dy == 0 && !c.flipped;
}

bool makeSwitchTexture(App& app) {
    if (app.homeSwitchTexture != nullptr) return true;
    app.homeSwitchTexture = SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_RGBA8888,
                                              SDL_TEXTUREACCESS_TARGET, 1280, 720);
    if (app.homeSwitchTexture == nullptr) return false;
    SDL_SetTextureBlendMode(app.homeSwitchTexture, SDL_BLENDMODE_BLEND);
    return true;
}

}  // namespace

CardSwitch cardSwitchOf(const App& app, int i, int sel, int x, int y, int cw, int ch, float o,
                        float u, uint32_t ticks) {
    CardSwitch c;
    if (displayOptions.animations != Animations::Full) return c;
    float f = 0;
    if (i == sel) {
        // 1 when the selection changes, down to 0 after 650 ms.
        const float p = std::min(static_cast<float>(ticks - app.homeSwitchAt) / 650.0f, 1.0f);
        // Cubic ease-out: after 325 ms p is 0.5 and f 0.125, which leaves 45 of the spiral's 360
        // extra degrees.
        f = (1 - p) * (1 - p) * (1 - p);
    }
    if (displayOptions.homeAnimation == HomeAnimation::Spiral) {
        const float a = 0.9f * i + 9.4f * u;
        c.scale = 0.25f + 0.75f * o;
        c.dx = (640 - (x + cw / 2)) * u + kSpiralRadius * u * std::cos(a);
        c.dy = (360 - (y + ch / 2)) * u + kSpiralRadius * u * std::sin(a) * kSpiralSqueeze;
        c.angle = 540 * u + 360 * f;
    } else if (displayOptions.homeAnimation == HomeAnimation::BarrelRoll) {
        const float roll = std::cos(2 * kPi * u + 2 * kPi * f);
        // The floor of 0.04 keeps a card seen edge-on as a thin strip instead of letting it
        // vanish.
        c.height = std::fabs(roll) > 0.04f ? std::fabs(roll) : 0.04f;
        c.flipped = roll < 0;
        c.dy = -40 * std::sin(kPi * f) - 30 * u;
        c.angle = -12 * u;
    }
    return c;
}

void drawSwitchedCard(App& app, const CardSwitch& change, int x, int y, int cw, int ch,
                      bool selected, int32_t entry) {
    if (neutral(change) || !makeSwitchTexture(app)) {
        app.drawSystemCard(x, y, cw, ch, selected, entry);
        return;
    }
    const SDL_Rect source{x - kMargin, y - kMargin, cw + 2 * kMargin, ch + 2 * kMargin};
    SDL_Texture* previous = SDL_GetRenderTarget(app.renderer);
    if (SDL_SetRenderTarget(app.renderer, app.homeSwitchTexture) != 0) {
        app.drawSystemCard(x, y, cw, ch, selected, entry);
        return;
    }
    // Without blending, transparent black replaces what an earlier card left here; blended at
    // alpha 0 it would change nothing.
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 0);
    fillRect(app.renderer, &source);
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_BLEND);
    app.drawSystemCard(x, y, cw, ch, selected, entry);
    SDL_SetRenderTarget(app.renderer, previous);

    const float w = (cw + 2 * kMargin) * change.scale;
    const float h = (ch + 2 * kMargin) * change.scale * change.height;
    // Scaled about the card's centre: with cw 200, scale 0.5 and dx 0, w is 110 and the left edge
    // is x + 45.
    const SDL_FRect dest{x + cw / 2 + change.dx - w / 2, y + ch / 2 + change.dy - h / 2, w, h};
    if (change.flipped) SDL_SetTextureColorMod(app.homeSwitchTexture, 150, 150, 150);
    SDL_RenderCopyExF(app.renderer, app.homeSwitchTexture, &source, &dest, change.angle, nullptr,
                      change.flipped ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    // The tint stays with the shared texture, so without this reset the next card would be
    // darkened too.
    SDL_SetTextureColorMod(app.homeSwitchTexture, 255, 255, 255);
}

}  // namespace ui
