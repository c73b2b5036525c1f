#include "platform/window_manager.h"

namespace platform {

// The desktop window manager is part of Windows itself.
bool windowManagerRuns() {
    return true;
}

}  // namespace platform
