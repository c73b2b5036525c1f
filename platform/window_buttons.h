#pragma once
// The mouse-only full-screen toggle and close buttons drawn over the frame's top right corner;
// they show while the mouse moves and fade out after it rests.
#include <SDL.h>

#include <cstdint>

namespace platform {

struct WindowButton {
    int x, y, w, h;  // logical coordinates
};

// Along the top edge, above the page header's clock and battery (which begin at y 25), so
// that showing them covers nothing of the header.
inline constexpr WindowButton kFullScreenButton{1176, 0, 44, 24};
inline constexpr WindowButton kCloseButton{1226, 0, 44, 24};

extern uint32_t lastMouseTick;  // SDL tick | 1 of the last mouse motion or press, 0 = none yet
extern int mouseX, mouseY;      // last logical mouse position, -1 until the mouse moves

// x <= px < x + w and y <= py < y + h.
bool insideButton(const WindowButton& button, int px, int py);
// Hides or shows the cursor and draws the buttons when due, for the SDL tick `now`.
void drawWindowButtons(SDL_Renderer* renderer, uint32_t now);
// No mouse seen yet.
void resetMouseState();

}  // namespace platform
