/*
 * Runs the pending command as a child process and blocks until it ends, serving the curtain
 * meanwhile. The exit code or the ending signal then goes to lastLaunchEnd and the log. A failed
 * start closes the curtain, shows a message and returns without calling ended.
 */
#include "platform/process_launch.h"

#include <sys/wait.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/child_spawn.h"
#include "platform/launch_end.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/start_failure_message.h"

namespace platform {

// Every argument reaches the program as it is: there is no shell between.
std::string launchRefusal(const LaunchCommand&) {
    return "";
}

void runPendingLaunch(const std::function<void()>& ended) {
    const LaunchCommand command = pendingLaunch;
    if (command.empty()) return;
    const bool core = isCoreProgram(command.argv[0]);

    SpawnRequest request;
    request.argv = mappedLaunchArgv(command);
    const std::string& program = request.argv[0];
    // Declared outside the branch because the request keeps only a pointer to it, which must stay
    // valid until the spawn.
    std::vector<std::string> coreEnvironment;
    if (core) {
        // Only the child's environment changes: worker threads may read the launcher's own.
        request.workingFolder = appFolderPath;
        const char* oldPath = std::getenv("PATH");
        // With "/opt/q" as app folder and PATH "/usr/bin" the child gets "/opt/q:/usr/bin". An
        // empty PATH adds no colon, since an empty entry would mean the current folder.
        coreEnvironment = environmentWithPath(oldPath && *oldPath ? appFolderPath + ":" + oldPath
                                                                  : appFolderPath);
        request.environment = &coreEnvironment;
    } else {
        request.workingFolder = programFolder(program);
    }

    int error = 0;
    const pid_t pid = spawnChild(request, &error);
    if (pid < 0) {
        closeCurtain();
        logLine("couldn't start %s: %s", program.c_str(), std::strerror(error));
        showStartFailure(program);
        return;
    }

    // Events that Xlib already read into its queue wake no poll; take them first.
    serviceCurtain(0);
    int status = 0;
    bool reaped =
        waitForChild(pid, -1, curtainConnectionFd(), serviceCurtain, &status) == ChildWait::Ended;
    // The watched wait ended without a status, so a plain blocking wait collects the child.
    if (!reaped) {
        int result;
        while ((result = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        reaped = result == pid;
    }
    if (ended) ended();
    // Without a collected child, status says nothing about its end, so lastLaunchEnd keeps its
    // earlier value.
    if (!reaped) return;
    LaunchEnd end{programFileName(program), LaunchEndKind::Status, 0};
    // WEXITSTATUS has a meaning only for a normal exit, so signals are told apart first: exit(3)
    // gives Status 3, a SIGSEGV gives Signal 11.
    if (WIFSIGNALED(status)) {
        end.kind = LaunchEndKind::Signal;
        end.code = static_cast<uint32_t>(WTERMSIG(status));
    } else {
        end.code = static_cast<uint32_t>(WEXITSTATUS(status));
    }
    lastLaunchEnd = end;
    logLine("%s", launchEndLogText(end).c_str());
}

}  // namespace platform
