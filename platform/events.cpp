/*
 * Drains SDL's queue on each pumpEvents call, passing the events to filterEvent, which turns
 * quits, shortcuts, the mouse and controller changes into shared state or calls. While the window
 * is hidden or minimised, the pump stays in a waiting loop and returns only once the window is
 * back or the program must quit. A false from filterEvent goes with quitRequested being set, and
 * later pumps return false at once for as long as it stays set.
 */
#include "platform/events.h"

#include "platform/buttons.h"
#include "platform/controllers.h"
#include "platform/log.h"
#include "platform/window.h"
#include "platform/window_buttons.h"

namespace platform {

bool windowWaiting = false;
uint32_t lastReshowTick = 0;
uint32_t windowEventCount = 0;

namespace {

constexpr uint32_t kReshowEveryMs = 2000;
constexpr int kHiddenWaitMs = 200;

bool onKeyDown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    const uint16_t mods = key.keysym.mod;
    const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    // A held key repeats its key-down: only the first press switches, or the window would flip
    // to and fro for as long as the key is held.
    if (code == SDLK_F11 || (enter && (mods & KMOD_ALT) != 0)) {
        if (key.repeat == 0) toggleFullScreen();
    } else if (code == SDLK_q && (mods & KMOD_CTRL) != 0) {
        quitRequested = true;
        return false;
    }
    return true;
}

bool onMouseButton(const SDL_MouseButtonEvent& button) {
    // The low bit keeps the stored tick from being 0: tick 0 is stored as 1, tick 1000 as 1001.
    lastMouseTick = SDL_GetTicks() | 1u;
    if (button.button != SDL_BUTTON_LEFT) return true;
    // The clicks count whether the buttons are drawn at this moment or not.
    if (insideButton(kFullScreenButton, button.x, button.y)) {
        toggleFullScreen();
    } else if (insideButton(kCloseButton, button.x, button.y)) {
        quitRequested = true;
        return false;
    }
    return true;
}

bool changesTheWindow(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return true;
        default:
            return false;
    }
}

bool hiddenOrMinimised() {
    // Without a window this is false, so pumpEvents goes straight to the queue.
    return mainWindow != nullptr &&
           (SDL_GetWindowFlags(mainWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

}  // namespace

bool filterEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quitRequested = true;
            return false;
        case SDL_KEYDOWN:
            return onKeyDown(event.key);
        case SDL_MOUSEMOTION:
            lastMouseTick = SDL_GetTicks() | 1u;
            mouseX = event.motion.x;
            mouseY = event.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
            return onMouseButton(event.button);
        case SDL_CONTROLLERDEVICEADDED:
            controllerAdded(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            controllerRemoved(event.cdevice.which);
            return true;
        default:
            return true;
    }
}

bool pumpEvents() {
    if (quitRequested) return false;
    while (hiddenOrMinimised()) {
        if (!windowWaiting) {
            windowWaiting = true;
            logLine("window minimized or hidden: waiting");
        }
        const bool hidden = (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_HIDDEN) != 0;
        // The unsigned subtraction stays right when the tick counter wraps. With lastReshowTick at
        // 0, a window found hidden at tick 1500 isn't shown yet; from tick 2001 on it is, then at
        // most once in two seconds. A window that is only minimised isn't shown again here.
        if (hidden && SDL_GetTicks() - lastReshowTick > kReshowEveryMs) {
            lastReshowTick = SDL_GetTicks();
            SDL_ShowWindow(mainWindow);
            SDL_RaiseWindow(mainWindow);
        }
        SDL_Event event;
        // Sleeps until an event comes or 200 ms pass, so the loop doesn't spin, yet keeps coming
        // back to the check above.
        if (SDL_WaitEventTimeout(&event, kHiddenWaitMs) == 1) {
            if (changesTheWindow(event)) ++windowEventCount;
            if (!filterEvent(event)) return false;
        }
        if (quitRequested) return false;
        if (!hiddenOrMinimised()) {
            windowWaiting = false;
            logLine("window back");
        }
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        if (changesTheWindow(event)) ++windowEventCount;
        // Comes before filterEvent, so the event that ends the program is noted too; those behind
        // it stay in the queue.
        noteButtonEvent(event);
        if (!filterEvent(event)) return false;
    }
    return true;
}

void resetWindowWaiting() {
    windowWaiting = false;
    lastReshowTick = 0;
}

}  // namespace platform
