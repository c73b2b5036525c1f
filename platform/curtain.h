#pragma once
// The black curtain that covers the display from the moment a game is chosen until the next
// session's window is shown. It lives on its own X connection, so that it outlives the UI
// session's SDL shut-down; without a display there is no curtain.

namespace platform {

// The open curtain's X window id, 0 when none is open.
extern unsigned long curtainWindow;

// Opens the curtain over displayRect (or the whole screen when that is empty); does nothing
// when one is open already or no display can be reached.
void openCurtain();
// Closes the curtain and its X connection when it is open.
void closeCurtain();
// The curtain connection's descriptor to wait on, -1 when none is open.
int curtainConnectionFd();
// Handles what the X server sent the curtain (exposures are repainted black). Returns false
// when the connection is gone; the curtain is then dropped without talking to the server.
bool serviceCurtain(short revents);

}  // namespace platform
