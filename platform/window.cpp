#include "platform/window.h"

#include <SDL_image.h>

#include <string>

#include "platform/controllers.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/process_launch.h"
#include "platform/whole_file.h"
#include "platform/window_buttons.h"
#include "platform/window_manager.h"

namespace platform {

SDL_Window* mainWindow = nullptr;
bool quitRequested = false;

namespace {

// Without a window manager full screen is the window's own size and place (windowManagerRuns):
// set for the session's window while it covers its display that way.
bool placesItself = false;
bool placedFullScreen = false;
// The size asked for at creation, which the window takes when it leaves full screen by itself.
int windowedWidth = 0;
int windowedHeight = 0;

SDL_Rect boundsOfDisplay(int display) {
    SDL_Rect bounds{0, 0, 0, 0};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return SDL_Rect{0, 0, 0, 0};
    return bounds;
}

void setPlacedFullScreen(bool fullScreen) {
    const int display = SDL_GetWindowDisplayIndex(mainWindow);
    if (fullScreen) {
        const SDL_Rect bounds = boundsOfDisplay(display);
        if (bounds.w <= 0 || bounds.h <= 0) return;
        SDL_SetWindowPosition(mainWindow, bounds.x, bounds.y);
        SDL_SetWindowSize(mainWindow, bounds.w, bounds.h);
    } else {
        const int centred = SDL_WINDOWPOS_CENTERED_DISPLAY(display < 0 ? 0 : display);
        SDL_SetWindowSize(mainWindow, windowedWidth, windowedHeight);
        SDL_SetWindowPosition(mainWindow, centred, centred);
    }
    placedFullScreen = fullScreen;
}

void setIcon(SDL_Window* window) {
    // The icon ships beside the program, not in the data folder.
    const std::string bytes = readFileBytes(appFolderPath + "/icon.png", 4 * 1024 * 1024);
    if (bytes.empty()) return;
    SDL_Surface* icon =
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

SDL_Window* createMainWindow(const char*, int, int, int width, int height, uint32_t) {
    // A full-screen window that minimises on focus loss would vanish behind every other window.
    SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0");
    windowedWidth = width;
    windowedHeight = height;
    // The first display, where a centred window opens.
    const SDL_Rect first = boundsOfDisplay(0);
    placesItself = first.w > 0 && first.h > 0 && !windowManagerRuns();
    placedFullScreen = placesItself;
    if (placesItself) {
        mainWindow = SDL_CreateWindow("Quorvex Halvorn", first.x, first.y, first.w, first.h,
                                      SDL_WINDOW_RESIZABLE);
    } else {
        mainWindow =
            SDL_CreateWindow("Quorvex Halvorn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
    }
    if (mainWindow == nullptr) {
        logLine("window: FAILED: %s", SDL_GetError());
        return nullptr;
    }
    SDL_ShowWindow(mainWindow);
    SDL_RaiseWindow(mainWindow);
    const int display = SDL_GetWindowDisplayIndex(mainWindow);
    const SDL_Rect bounds = boundsOfDisplay(display);
    if (bounds.w > 0 && bounds.h > 0) {
        displayRect = DisplayRect{bounds.x, bounds.y, bounds.w, bounds.h};
    }
    closeCurtain();
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) mode = SDL_DisplayMode{};
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(mainWindow, &windowWidth, &windowHeight);
    const char* driver = SDL_GetCurrentVideoDriver();
    logLine("window: %dx%d on a %dx%d %d Hz screen, video driver %s", windowWidth, windowHeight,
            mode.w, mode.h, mode.refresh_rate, driver != nullptr ? driver : "none");
    setIcon(mainWindow);
    return mainWindow;
}

bool windowIsFullScreen() {
    if (mainWindow == nullptr) return false;
    return placedFullScreen || (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void toggleFullScreen() {
    if (mainWindow == nullptr) return;
    if (placesItself) {
        setPlacedFullScreen(!placedFullScreen);
        return;
    }
    SDL_SetWindowFullscreen(mainWindow, windowIsFullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void forgetSessionWindow() {
    mainWindow = nullptr;
    placesItself = false;
    placedFullScreen = false;
    clearControllerSlots();
    // SDL's ticks start again at 0 in the next session: stamps of this one would mislead it.
    resetMouseState();
    resetWindowWaiting();
}

}  // namespace platform
