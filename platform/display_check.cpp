#include "platform/display_check.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {

namespace {

// SDL matches the names of its drivers without regard to case.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && SDL_strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool listNames(const std::string& list, const std::string& driver) {
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        // For "x11,dummy" the passes compare "x11", then "dummy"; in the last one comma is npos,
        // and substr cuts the huge count at the end of the list.
        if (sameName(list.substr(start, comma - start), driver)) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

std::string textOf(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

std::string noDisplayReason(const std::string& driver, const std::string& requested,
                            const std::string& display) {
    const bool standIn =
        sameName(driver, "offscreen") || sameName(driver, "dummy") || sameName(driver, "evdev");
    if (!standIn || listNames(requested, driver)) return "";
    if (display.empty()) return "no display (DISPLAY is empty)";
    return "no display (DISPLAY " + display + " can't be opened)";
}

bool startVideoOnDisplay() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
    const std::string reason =
        noDisplayReason(textOf(SDL_GetCurrentVideoDriver()),
                        textOf(SDL_GetHint(SDL_HINT_VIDEODRIVER)), textOf(std::getenv("DISPLAY")));
    if (reason.empty()) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Set after the shutdown, so that this reason is the error left for the caller.
    SDL_SetError("%s", reason.c_str());
    return false;
}

}  // namespace platform
