#include "platform/crash_handlers.h"

namespace platform {

// No crash handling yet: the process dies as it would without it.
void installCrashHandlers() {}
void startWatchdog() {}

}  // namespace platform
