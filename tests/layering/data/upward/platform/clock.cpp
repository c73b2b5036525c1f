// Fixture for the layering test: platform reaching up into the game library.
#include "platform/clock.h"

#include "library/system.h"
