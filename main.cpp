#include "library/systems_merge.h"
#include "platform/process_launch.h"
#include "platform/program_entry.h"
#include "platform/window.h"
#include "ui/session/ui_session.h"

int main(int argc, char** argv) {
    platform::SessionCalls calls;
    calls.prepareLibrary = library::mergeShippedSystems;
    calls.runUi = ui::runUi;
    calls.hasPendingLaunch = [] { return !platform::pendingLaunch.empty(); };
    calls.clearPendingLaunch = [] { platform::pendingLaunch = {}; };
    calls.runPendingLaunch = platform::runPendingLaunch;
    calls.quitRequested = [] { return platform::quitRequested; };
    calls.forgetWindow = platform::forgetSessionWindow;
    calls.closeCurtain = platform::closeCurtain;
    calls.restart = [] { platform::restartProgram(); };
    return platform::programEntry(argc, argv, calls);
}
