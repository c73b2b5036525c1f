#pragma once
// The input of one frame, handed to the panel or screen that has the input.
#include <cstdint>

namespace ui {

struct Directions {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
};

struct FrameInput {
    uint64_t pressed = 0;   // buttons that went down since the last reading
    Directions directions;  // direction presses after the repeat
};

}  // namespace ui
