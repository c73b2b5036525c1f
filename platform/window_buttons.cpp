/*
 * Draws two buttons whose strength depends on the time since the last mouse activity, and shows or
 * hides the cursor. The mouse globals are the shared state: drawing reads them and resetMouseState
 * puts them back to their starting values. Drawing has to come after the frame's own content for
 * the buttons to lie on top, and it leaves the renderer's colour and blend mode as it found them.
 */
#include "platform/window_buttons.h"

#include "platform/window.h"

namespace platform {

uint32_t lastMouseTick = 0;
int mouseX = -1;
int mouseY = -1;

namespace {

constexpr uint32_t kFullStrengthMs = 2500;
constexpr uint32_t kGoneMs = 3000;

// Leaves its colour set on the renderer, so the icon colour has to be set again after each fill.
void fill(SDL_Renderer* renderer, const WindowButton& button, uint8_t r, uint8_t g, uint8_t b,
          int alpha) {
    SDL_SetRenderDrawColor(renderer, r, g, b, static_cast<uint8_t>(alpha));
    const SDL_Rect rect{button.x, button.y, button.w, button.h};
    SDL_RenderFillRect(renderer, &rect);
}

void drawFullScreenIcon(SDL_Renderer* renderer, int cx, int cy) {
    const SDL_Rect outer{cx - 9, cy - 7, 18, 14};
    const SDL_Rect inner{cx - 8, cy - 6, 16, 12};
    SDL_RenderDrawRect(renderer, &outer);
    // The second rectangle lies one pixel inside the first, which makes the outline two pixels
    // thick.
    SDL_RenderDrawRect(renderer, &inner);
}

void drawCross(SDL_Renderer* renderer, int cx, int cy) {
    // Three parallel lines per diagonal, one pixel apart, give the cross its thickness.
    for (int i = cx - 9; i <= cx - 7; ++i) {
        SDL_RenderDrawLine(renderer, i, cy - 8, i + 16, cy + 8);
        SDL_RenderDrawLine(renderer, i + 16, cy - 8, i, cy + 8);
    }
}

}  // namespace

bool insideButton(const WindowButton& button, int px, int py) {
    return button.x <= px && px < button.x + button.w && button.y <= py && py < button.y + button.h;
}

void resetMouseState() {
    lastMouseTick = 0;
    mouseX = -1;
    mouseY = -1;
}

void drawWindowButtons(SDL_Renderer* renderer, uint32_t now) {
    uint32_t idle = now - lastMouseTick;
    // The stamp's forced low bit can put it 1 ms ahead of `now`.
    if (idle > 0x80000000u) idle = 0;
    // Only full screen hides the cursor; in a window just the buttons go.
    if (windowIsFullScreen() && idle >= kGoneMs) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // Without the zero test, a session's first 3 s would look like recent mouse motion.
    if (lastMouseTick == 0 || idle >= kGoneMs) return;

    // Full until 2500 ms, then linear down to 0 at 3000: idle 2750 gives 255 * 250 / 500 = 127,
    // and a fill alpha of 114.
    const int alpha = idle < kFullStrengthMs
                          ? 255
                          : static_cast<int>(255 * (kGoneMs - idle) / (kGoneMs - kFullStrengthMs));
    const int fillAlpha = static_cast<int>(static_cast<float>(alpha) * 0.9f);

    uint8_t r, g, b, a;
    SDL_BlendMode blend;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_GetRenderDrawBlendMode(renderer, &blend);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    const WindowButton& toggle = kFullScreenButton;
    if (insideButton(toggle, mouseX, mouseY)) {
        fill(renderer, toggle, 150, 90, 220, fillAlpha);
    } else {
        fill(renderer, toggle, 30, 20, 60, fillAlpha);
    }
    SDL_SetRenderDrawColor(renderer, 244, 238, 255, static_cast<uint8_t>(alpha));
    drawFullScreenIcon(renderer, toggle.x + toggle.w / 2, toggle.y + toggle.h / 2);

    const WindowButton& close = kCloseButton;
    if (insideButton(close, mouseX, mouseY)) {
        // Under the mouse this takes the full alpha, not the reduced one of the other fills.
        fill(renderer, close, 220, 60, 70, alpha);
    } else {
        fill(renderer, close, 30, 20, 60, fillAlpha);
    }
    SDL_SetRenderDrawColor(renderer, 244, 238, 255, static_cast<uint8_t>(alpha));
    drawCross(renderer, close.x + close.w / 2, close.y + close.h / 2);

    SDL_SetRenderDrawBlendMode(renderer, blend);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
}

}  // namespace platform
