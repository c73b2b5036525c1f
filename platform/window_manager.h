#pragma once
// Whether the display has a window manager to carry out a full-screen request. On X11, SDL's
// full-screen flags only ask the window manager (_NET_WM_STATE_FULLSCREEN): on a bare X server
// (a TV box started with xinit) the window would keep its size while SDL draws for the whole
// display, so the session sizes and places the window itself there.
namespace platform {

// System part. On X11 (SDL's current video driver), true while an EWMH window manager runs on
// the display that DISPLAY names; with any other video driver, and on Windows, always true.
bool windowManagerRuns();

}  // namespace platform
