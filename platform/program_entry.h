#pragma once
// The program's entry: start-up once, then UI sessions in a loop, one between two games.
#include <functional>

namespace platform {

// What start-up and the session loop call; main gives them the real functions, tests give
// them fakes.
struct SessionCalls {
    // Start-up's step for the game library, once the shipped data lies in the data folder.
    std::function<void()> prepareLibrary;
    std::function<int()> runUi;              // one whole UI session: 0, or 1 when it failed
    std::function<bool()> hasPendingLaunch;  // a game was chosen in the session
    std::function<void()> clearPendingLaunch;
    std::function<void()> runPendingLaunch;  // runs the game and waits for it
    std::function<bool()> quitRequested;     // the user closed the window
    std::function<void()> forgetWindow;      // the session has closed its window and pads
    std::function<void()> closeCurtain;
    std::function<void()> restart;  // starts the program anew after an update
};

// Set by requestRestart; read after every session.
extern bool restartRequested;
// Asks for a restart once the current UI session has ended (after an installed update).
void requestRestart();

// Start-up: app and data folders, the data folder's config and log folders, the data folder's
// instance lock, the log, crash handling, the update swap's repair, the shipped data,
// calls.prepareLibrary (when set), the Store installs' repair, the ".qxold" clean-up. False, with
// nothing else done, when another running program holds the data folder (claimDataFolder).
bool startUp(const char* programPath, const SessionCalls& calls);
// The session loop; returns the result of the last runUi.
int runSessionLoop(const SessionCalls& calls);
// Starts <app folder>/quorvex as a new process in the app folder without waiting for it;
// false when it could not be started.
bool restartProgram();
// startUp, then runSessionLoop: what main runs; 1 when startUp refused.
int programEntry(int argc, char** argv, const SessionCalls& calls);

}  // namespace platform
