#pragma once
// Shared by the frame-time benchmarks of the screens.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// The screens are drawn into 0: the RGBA32 surface of the pixel tests, or 1: RGB888, the
// surface of an X11 window at depth 24, which the software renderer draws on in the program.
inline Uint32 benchScreenFormat(int64_t index) {
    return index == 1 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32;
}

inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[at];
}
