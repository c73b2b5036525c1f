#include <sys/wait.h>
#include <cerrno>
#include <climits>
#include <csignal>

#include "platform/argument_split.h"
#include "platform/child_spawn.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/process_launch.h"

namespace platform {

bool runHidden(const std::string& program, const std::string& arguments, int timeoutSeconds) {
    SpawnRequest request;
    request.argv.push_back(nativePath(program));
    // Split before mapping, so that a data folder with blanks in its path stays one argument.
    const std::string dataRoot = dataFolder + "/";
    for (const std::string& argument : splitArguments(arguments)) {
        request.argv.push_back(replaceAll(argument, "sdmc:/", dataRoot));
    }
    request.workingFolder = programFolder(request.argv[0]);
    request.ownProcessGroup = true;
    request.quiet = true;

    int error = 0;
    const pid_t pid = spawnChild(request, &error);
    if (pid < 0) return false;

    int status = 0;
    const int timeoutMs = timeoutSeconds <= 0               ? 0
                          : timeoutSeconds > INT_MAX / 1000 ? INT_MAX
                                                            : timeoutSeconds * 1000;
    if (waitForChild(pid, timeoutMs, -1, nullptr, &status) == ChildWait::Ended) {
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The whole group goes, so that helpers the program started itself don't linger.
    logLine("%s ran past %d s and was ended", request.argv[0].c_str(), timeoutSeconds);
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace platform
