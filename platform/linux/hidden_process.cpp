#include <climits>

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
    request.quiet = true;
    const int timeoutMs = timeoutSeconds <= 0               ? 0
                          : timeoutSeconds > INT_MAX / 1000 ? INT_MAX
                                                            : timeoutSeconds * 1000;
    // Ended with its whole group at the time-out, so that helpers it started don't linger.
    const WatchedRun run = runWatched(request, timeoutMs, timeoutMs, [] { return true; });
    if (run == WatchedRun::TimedOut) {
        logLine("%s ran past %d s and was ended", request.argv[0].c_str(), timeoutSeconds);
    }
    return run == WatchedRun::Succeeded;
}

}  // namespace platform
