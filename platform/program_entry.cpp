#include "platform/program_entry.h"

#include "platform/instance_lock.h"
#include "platform/log.h"

namespace platform {

bool restartRequested = false;

void requestRestart() {
    restartRequested = true;
}

int runSessionLoop(const SessionCalls& calls) {
    for (;;) {
        calls.clearPendingLaunch();
        logLine("starting Quorvex");
        const int result = calls.runUi();
        const bool gameChosen = calls.hasPendingLaunch();
        logLine("Quorvex closed (%d)%s", result, gameChosen ? ", starting a game" : "");
        calls.forgetWindow();
        if (restartRequested) {
            // The game chosen in the same session is dropped: the new program starts clean.
            logLine("restarting after the update");
            // The new program takes the data folder over.
            releaseInstanceLock();
            calls.restart();
            calls.closeCurtain();
            return result;
        }
        if (!gameChosen || calls.quitRequested()) {
            calls.closeCurtain();
            return result;
        }
        calls.runPendingLaunch();
    }
}

int programEntry(int argc, char** argv, const SessionCalls& calls) {
    if (!startUp(argc > 0 ? argv[0] : nullptr, calls)) return 1;
    return runSessionLoop(calls);
}

}  // namespace platform
