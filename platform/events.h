#pragma once
// SDL's event queue: quit, the full-screen toggle, the mouse, controller hot-plug, and the wait
// while the window is hidden or minimised.
#include <SDL.h>

#include <cstdint>

namespace platform {

extern bool windowWaiting;       // the window was found hidden or minimised and that was logged
extern uint32_t lastReshowTick;  // SDL tick at which a hidden window was last shown again
// The events taken so far that may change what the window must show: the window's own (shown,
// exposed, resized, focus), the keys and the mouse.
extern uint32_t windowEventCount;

// False when the program must quit.
bool filterEvent(const SDL_Event& event);
// Takes every queued event through filterEvent; false when the program must quit.
bool pumpEvents();
// Nothing waited for yet.
void resetWindowWaiting();

}  // namespace platform
