#pragma once
// Shapes drawn with one geometry call each, and the integer form of the rounded rectangle.
#include <cstdint>

struct SDL_Renderer;

namespace ui {

class App;

// SDL's software renderer, which fills opaque colours many times faster without blending. An
// accelerated renderer rather keeps to one blend mode: an opaque pixel comes out the same
// either way, and every change of mode is a change of its state.
bool isSoftwareRenderer(SDL_Renderer* renderer);
// A four-point star: tips at radius r straight up, right, down and left, waists at 0.3 r.
void drawSparkle(SDL_Renderer* renderer, float cx, float cy, float r, uint32_t colour);
// The whole screen darkened under an overlay: black at this alpha, blended.
void drawVeil(SDL_Renderer* renderer, uint8_t alpha);
// A filled circle of 40 segments.
void fillCircle(SDL_Renderer* renderer, float cx, float cy, float r, uint32_t colour);
// App::fillRoundRect with integer arguments.
void fillRoundRectI(App& app, int x, int y, int w, int h, int radius, uint32_t colour);
// fillRoundRectI for a translucent colour drawn over the top of an opaque body just drawn by
// fillRoundRectI(x, y, w, bodyHeight, radius, body): the same pixels, mostly without blending.
void fillRoundRectOnBody(App& app, int x, int y, int w, int h, int radius, uint32_t colour,
                         uint32_t body, int bodyHeight);

}  // namespace ui
