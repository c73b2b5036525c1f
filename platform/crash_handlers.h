#pragma once

namespace platform {

// Records the main thread and installs the crash handlers (fatal signals, abort, terminate).
// Call right after the log is opened, on the main thread.
void installCrashHandlers();
// Starts the detached watchdog thread that watches memory and frame progress.
void startWatchdog();

}  // namespace platform
