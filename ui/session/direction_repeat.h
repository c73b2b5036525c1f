#pragma once
// Held directions become repeated presses: once on the press, again after 350 ms, then every
// 66.67 ms; any change in the set of held directions starts over.
#include <cstdint>

#include "ui/session/frame_input.h"

namespace ui {

// The d-pad and left-stick direction bits of the console's button mask.
inline constexpr uint64_t kDirectionBits = 0xff000;
inline constexpr double kRepeatFirstMs = 350.0;
inline constexpr double kRepeatEveryMs = 66.6667;

struct DirectionRepeat {
    uint64_t held = 0;  // the direction bits held when the repeat was armed
    double due = 0;     // performance-counter ms of the next repeat
};

// Lives for the whole process: a direction held across the end of a session keeps its timing.
extern DirectionRepeat directionRepeat;

// This frame's direction presses, given the held and newly pressed buttons at nowMs.
uint64_t repeatDirections(DirectionRepeat& state, uint64_t held, uint64_t pressed, double nowMs);
// Up, down, left and right from the d-pad and left-stick bits of a direction mask.
Directions directionsOf(uint64_t directionPresses);

}  // namespace ui
