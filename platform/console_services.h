#pragma once
// The console's start-up and shut-down hooks, its docked/handheld mode and its socket
// service, with the PC's fixed answers.

namespace platform {

// Always 1: the PC always runs in the TV mode.
int operationMode();
// Return 0 and do nothing.
int initConsoleServices();
int initExtraServices(int flags);
// Do nothing.
void exitConsoleServices();
void exitExtraServices();
// POSIX sockets need no start-up; a write to a socket the peer closed must not end the
// process, so SIGPIPE is ignored. Returns 0.
int socketsStart();
// Returns 0.
int socketsStop();

}  // namespace platform
