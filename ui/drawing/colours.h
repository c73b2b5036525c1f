#pragma once
// Arithmetic on packed colours (0xAABBGGRR, see ui/theme.h) and the two easing helpers.
// Colour texts are read by library::parseHexColour.
#include <cstdint>

namespace ui {

// Red, green and blue times the factor, truncated and limited to 255; alpha kept.
uint32_t scaleColour(uint32_t colour, float factor);
// Per channel, alpha included: truncate((b - a) x t + a); t is not clamped.
uint32_t blendColour(uint32_t a, uint32_t b, float t);

inline uint8_t colourRed(uint32_t c) {
    return c & 0xFF;
}
inline uint8_t colourGreen(uint32_t c) {
    return (c >> 8) & 0xFF;
}
inline uint8_t colourBlue(uint32_t c) {
    return (c >> 16) & 0xFF;
}
inline uint8_t colourAlpha(uint32_t c) {
    return c >> 24;
}
inline uint32_t withAlpha(uint32_t c, uint32_t alpha) {
    return (c & 0xFFFFFF) | (alpha << 24);
}

// The value of a five-knot smoothstep curve at x; above the last knot, the last value.
float curveAt(float x, const float knots[5], const float values[5]);

// Ease-out cubic over 420 ms, starting `delay` ms into `elapsed` ms since the last screen
// change.
float entranceProgressAt(uint32_t elapsed, float delay);

}  // namespace ui
