#pragma once
// The session's renderer on the 1280 x 720 logical screen, and the present of each frame.
#include <SDL.h>

#include <cstdint>

namespace platform {

inline constexpr int kLogicalWidth = 1280;
inline constexpr int kLogicalHeight = 720;

// Creates the renderer with the given driver index and flags; when that renderer can't be had
// (no GPU, SDL's dummy driver) the software renderer stands in. Null when neither works.
SDL_Renderer* createMainRenderer(SDL_Window* window, int driverIndex, uint32_t flags);
// Draws the window buttons when due, presents and stamps the frame for the watchdog.
void presentFrame(SDL_Renderer* renderer);

}  // namespace platform
