/*
 * Works on packed colours one byte at a time and evaluates easing curves. The free functions
 * depend on their arguments alone; App::entranceProgress adds the clock, feeding the milliseconds
 * since screenChangedAt to entranceProgressAt.
 */
#include "ui/drawing/colours.h"

#include <algorithm>

#include <SDL2/SDL_timer.h>

#include "ui/session/app.h"

namespace ui {

uint32_t scaleColour(uint32_t colour, float factor) {
    const auto scale = [factor](uint32_t channel) {
        // The limit comes before the cast and the shifts, so a channel can't spill into its
        // neighbour: 200 x 1.5 = 300 is stored as 255.
        return static_cast<uint32_t>(std::min(static_cast<float>(channel) * factor, 255.0f));
    };
    return scale(colourRed(colour)) | scale(colourGreen(colour)) << 8 |
           scale(colourBlue(colour)) << 16 | (colour & 0xFF000000u);
}

uint32_t blendColour(uint32_t a, uint32_t b, float t) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float from = static_cast<float>((a >> shift) & 0xFF);
        const float to = static_cast<float>((b >> shift) & 0xFF);
        // Callers keep t within 0..1; the clamp only keeps a stray t from wrapping a byte.
        const float value = std::clamp((to - from) * t + from, 0.0f, 255.0f);
        result |= static_cast<uint32_t>(value) << shift;
    }
    return result;
}

float curveAt(float x, const float knots[5], const float values[5]) {
    for (int i = 0; i < 4; ++i) {
        if (x <= knots[i + 1]) {
            const float s = (x - knots[i]) / (knots[i + 1] - knots[i]);
            return values[i] + (values[i + 1] - values[i]) * s * s * (3 - 2 * s);
        }
    }
    return values[4];
}

float entranceProgressAt(uint32_t elapsed, float delay) {
    // A delay still running gives a negative quotient, held at 0. With a delay of 100, 310 ms give
    // t = 0.5 and a result of 1 - 0.125 = 0.875.
    const float t = std::clamp((static_cast<float>(elapsed) - delay) / 420.0f, 0.0f, 1.0f);
    const float rest = 1 - t;
    return 1 - rest * rest * rest;
}

float App::entranceProgress(float delay) const {
    return entranceProgressAt(SDL_GetTicks() - screenChangedAt, delay);
}

}  // namespace ui
