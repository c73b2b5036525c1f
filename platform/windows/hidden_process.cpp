#include <windows.h>

#include <climits>

#include "platform/argument_split.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/process_launch.h"
#include "platform/windows/job_process.h"

namespace platform {

// Without a window (CREATE_NO_WINDOW, SW_HIDE), in the program's own folder; a program that
// runs past the time-out, or outlives the launcher, is ended with everything it started (a job
// object).
bool runHidden(const std::string& program, const std::string& arguments, int timeoutSeconds) {
    std::vector<std::string> argv;
    argv.push_back(nativePath(program));
    const std::string dataRoot = dataFolder + "/";
    for (const std::string& argument : splitArguments(arguments)) {
        argv.push_back(withFolderSeparators(replaceAll(argument, "sdmc:/", dataRoot)));
    }
    const std::string folder = programFolder(argv[0]);

    STARTUPINFOA startup = {};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    JobProcess run = startInJob(argv, folder, CREATE_NO_WINDOW, startup, nullptr);
    if (!run.process) return false;

    const DWORD timeoutMs = timeoutSeconds <= 0               ? 0
                            : timeoutSeconds > INT_MAX / 1000 ? INFINITE - 1
                                                              : timeoutSeconds * 1000u;
    bool ok = false;
    if (WaitForSingleObject(run.process, timeoutMs) == WAIT_OBJECT_0) {
        DWORD exitCode = 1;
        ok = GetExitCodeProcess(run.process, &exitCode) && exitCode == 0;
    } else {
        logLine("%s ran past %d s and was ended", argv[0].c_str(), timeoutSeconds);
    }
    endJobProcess(run);
    return ok;
}

}  // namespace platform
