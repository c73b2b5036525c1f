// Fixture for the layering test: the game library reaching up into the interface.
#include "platform/clock.h"
#include "ui/session/app.h"
// #include "ui/session/frame_loop.h" is a comment, not an include.
