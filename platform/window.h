#pragma once

namespace platform {

// Set when the user closes the window or presses Ctrl+Q; never cleared.
extern bool quitRequested;
// Forgets the window and controller handles that the ended session has closed.
void forgetSessionWindow();

}  // namespace platform
