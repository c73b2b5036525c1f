/*
 * Fills the table of callbacks through which the platform's session loop reaches the game library,
 * the interface and the platform's own launch state.
 */
#include "ui/session/session_calls.h"

#include "library/launch_records.h"
#include "library/systems_merge.h"
#include "platform/process_launch.h"
#include "platform/window.h"
#include "ui/session/ui_session.h"

namespace ui {

// The lambdas capture nothing and read the platform's state at the time they are called, so the
// table can outlive this function.
platform::SessionCalls sessionCalls() {
    platform::SessionCalls calls;
    calls.prepareLibrary = library::mergeShippedSystems;
    calls.runUi = runUi;
    calls.hasPendingLaunch = [] { return !platform::pendingLaunch.empty(); };
    calls.clearPendingLaunch = [] { platform::pendingLaunch = {}; };
    // The game's end goes to last-launch.txt before anything else of the return.
    calls.runPendingLaunch = [] { platform::runPendingLaunch(library::recordLaunchEnd); };
    calls.quitRequested = [] { return platform::quitRequested; };
    calls.forgetWindow = platform::forgetSessionWindow;
    calls.closeCurtain = platform::closeCurtain;
    calls.restart = [] { platform::restartProgram(); };
    return calls;
}

}  // namespace ui
