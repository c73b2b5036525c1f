#include "ui/session/direction_repeat.h"

#include "platform/buttons.h"

namespace ui {

DirectionRepeat directionRepeat;

namespace {

// A repeat fires up to this early, so that a due time landing just after a frame is not put
// off by a whole frame.
constexpr double kEarlyMs = 6.0;

}  // namespace

uint64_t repeatDirections(DirectionRepeat& state, uint64_t held, uint64_t pressed, double nowMs) {
    const uint64_t heldDirs = held & kDirectionBits;
    if (heldDirs != 0 && heldDirs == state.held) {
        if (nowMs + kEarlyMs >= state.due) {
            const double next = state.due + kRepeatEveryMs;
            // After a stall the repeat starts again from now instead of firing to catch up.
            state.due = nowMs > next + kEarlyMs ? nowMs + kRepeatEveryMs : next;
            return heldDirs;
        }
        return pressed & kDirectionBits;
    }
    state.held = heldDirs;
    state.due = nowMs + kRepeatFirstMs;
    return pressed & kDirectionBits;
}

Directions directionsOf(uint64_t directionPresses) {
    using namespace platform;
    Directions directions;
    directions.up = (directionPresses & (kButtonUp | kStickUp)) != 0;
    directions.down = (directionPresses & (kButtonDown | kStickDown)) != 0;
    directions.left = (directionPresses & (kButtonLeft | kStickLeft)) != 0;
    directions.right = (directionPresses & (kButtonRight | kStickRight)) != 0;
    return directions;
}

}  // namespace ui
