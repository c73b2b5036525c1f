#pragma once
// The mouse-only full-screen toggle and close buttons drawn over the frame's top right corner;
// they show while the mouse moves and fade out after it rests.
#include <SDL.h>

#include <cstdint>

namespace platform {

struct WindowButton {
    int x, y, w, h;  // logical coordinates
};

inline constexpr WindowButton kFullScreenButton{1176, 8, 44, 36};
inline constexpr WindowButton kCloseButton{1226, 8, 44, 36};

extern uint32_t lastMouseTick;  // SDL tick | 1 of the last mouse motion or press, 0 = none yet
extern int mouseX, mouseY;      // last logical mouse position, -1 until the mouse moves

// x <= px < x + w and y <= py < y + h.
bool insideButton(const WindowButton& button, int px, int py);
// Hides or shows the cursor and draws the buttons when due, for the SDL tick `now`.
void drawWindowButtons(SDL_Renderer* renderer, uint32_t now);
// No mouse seen yet.
void resetMouseState();

}  // namespace platform
