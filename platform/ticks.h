#pragma once
#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock, as unsigned 32 bits (compare by subtraction).
// Unlike SDL's ticks it does not start again at every SDL_Quit, so stamps kept across
// UI sessions (the log prefix, frame stamps, the watchdog) stay comparable.
uint32_t platformTicks();

}  // namespace platform
