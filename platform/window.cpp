#include "platform/window.h"

namespace platform {

bool quitRequested = false;

// No window is opened yet.
void forgetSessionWindow() {}

}  // namespace platform
