#pragma once
// Runs a real child process for a test and collects what it did.
#include <sys/types.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qxtest {

struct ChildResult {
    bool started = false;
    bool exited = false;  // ended by itself through exit()
    int exitCode = -1;
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool timedOut = false;  // killed after the time-out
    std::string output;     // stdout and stderr together
};

// Runs argv[0] (a path) with argv, the current environment plus `environment`
// (an empty value removes the variable), in `workingFolder` when given. `whileRunning`, when
// given, is called with the child's pid about every 100 ms until it ends.
ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment = {},
                     double timeoutSeconds = 60, const std::string& workingFolder = "",
                     const std::function<void(pid_t)>& whileRunning = {});

// Runs `body` in a forked copy of the test process; true when it returned true within the
// time. A copy that blocks or spins past it is killed, so a hang fails the test instead of
// stopping the suite. `body` reports through its result only: assertions in it are lost.
bool finishesInChild(double timeoutSeconds, const std::function<bool()>& body);

// Ends the process at once (SIGKILL; TerminateProcess on Windows): no exit code runs, as in a
// crash or a power cut, so only the system lets go of what it held.
void killHard(pid_t pid);

// True once the process no longer runs (within about ten seconds): gone, or a zombie waiting
// for whoever inherited it. A zombie child of this process is reaped.
bool processGone(pid_t pid);

// A local path as the machine's own programs (xdotool, openssl, python3) name it: under Wine
// the path on the machine underneath, elsewhere the path itself.
std::string hostPath(const std::string& path);
// Path of a test program built from tests/<folder>/programs/<name>.cpp.
std::string testProgram(const std::string& name);

}  // namespace qxtest
