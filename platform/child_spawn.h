#pragma once
// Starting a program as a child process (posix_spawn, never a shell) and waiting for it.
#include <sys/types.h>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is the program; searched on PATH when it has no '/'
    std::string workingFolder;      // empty: the launcher's own working folder
    // The child's whole environment as "NAME=value" texts; null: the launcher's own.
    const std::vector<std::string>* environment = nullptr;
    bool ownProcessGroup = false;  // the child leads a new process group (its pid = its pgid)
    bool quiet = false;            // stdin, stdout and stderr on /dev/null
    // Above 0: no file the child writes may grow past this many bytes (RLIMIT_FSIZE, set before
    // the program starts); a write past it ends the child with SIGXFSZ.
    long long fileSizeLimit = 0;
};

// Starts the child; its pid, or -1 with the reason in *error (an errno value).
pid_t spawnChild(const SpawnRequest& request, int* error);

enum class ChildWait { Ended, TimedOut, Failed };

// Called when the watched descriptor has events; returns false to stop watching it.
using WatchedFdHandler = bool (*)(short revents);

// Waits until the child ends or timeoutMs passes (negative: no limit), handing events on
// watchFd (ignored when negative) to onWatchedFd meanwhile. An ended child is reaped and its
// wait status stored in *status; a child still running at the time-out is left to the caller.
ChildWait waitForChild(pid_t pid, int timeoutMs, int watchFd, WatchedFdHandler onWatchedFd,
                       int* status);

enum class WatchedRun {
    Succeeded,     // ended by itself with exit code 0
    Failed,        // didn't start, or ended otherwise
    FileTooLarge,  // a write went past the request's fileSizeLimit
    Stopped,       // keepGoing said no
    TimedOut,
};

// Starts the child in a process group of its own and waits for it, asking `keepGoing` about
// every intervalMs. When keepGoing says no or timeoutMs passes, the whole group (the child and
// whatever it started) is killed, and the child is reaped in every case.
WatchedRun runWatched(SpawnRequest request, int timeoutMs, int intervalMs,
                      const std::function<bool()>& keepGoing);

// The first executable regular file named `name` in the folders of PATH (the launcher's own
// environment), as a full path; "" when there is none.
std::string findOnPath(const std::string& name);

// The launcher's environment with PATH replaced by `path`.
std::vector<std::string> environmentWithPath(const std::string& path);

}  // namespace platform
