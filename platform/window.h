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
// height as its windowed size (the title, place and flags are ignored), records its display in
// displayRect and closes the curtain. Without a window manager (windowManagerRuns) the window
// is full screen by its place and size: over the first display's bounds. Null on failure,
// logged with SDL's error.
SDL_Window* createMainWindow(const char* title, int x, int y, int width, int height,
                             uint32_t flags);
// Whether the window covers its display: by SDL's full-screen flags or by its place and size.
bool windowIsFullScreen();
// Between full-screen on the desktop and a window of the size it was opened with (centred on
// its display where the window manager doesn't place it); nothing without a window.
void toggleFullScreen();
// Forgets the window and controller handles that the ended session has closed.
void forgetSessionWindow();

}  // namespace platform
