#pragma once
// Whether SDL's video stands on a display. With none (DISPLAY empty, as in a terminal over SSH)
// SDL falls back to its offscreen driver, whose window nobody sees: a session there would run
// unseen for ever and start games on no screen.
#include <string>

namespace platform {

// Starts SDL's video. False, with SDL's error set to the reason, when SDL fails or finds only a
// stand-in for a display that SDL_VIDEODRIVER doesn't ask for; SDL's video is then shut again.
bool startVideoOnDisplay();

// Why the video driver SDL chose is no display, or empty when it is one. The stand-ins (the
// offscreen and dummy drivers, and dummy's evdev form) count only when `requested`, the
// comma-separated list of SDL_VIDEODRIVER, names them; `display` is the value of DISPLAY.
std::string noDisplayReason(const std::string& driver, const std::string& requested,
                            const std::string& display);

}  // namespace platform
