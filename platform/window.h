#pragma once
// The one desktop-full-screen window of a UI session.
#include <SDL.h>

#include <cstdint>

namespace platform {

// The window of the current UI session, or null; forgotten after each session.
extern SDL_Window* mainWindow;
// Set when the user closes the window or presses Ctrl+Q; never cleared.
extern bool quitRequested;

// Opens "Quorvex Halvorn" centred, desktop-full-screen and resizable, with the given width and
// height (the title, place and flags are ignored), records its display in displayRect and
// closes the curtain. Null on failure, logged with SDL's error.
SDL_Window* createMainWindow(const char* title, int x, int y, int width, int height,
                             uint32_t flags);
// Between full-screen on the desktop and a window; nothing without a window.
void toggleFullScreen();
// Forgets the window and controller handles that the ended session has closed.
void forgetSessionWindow();

}  // namespace platform
