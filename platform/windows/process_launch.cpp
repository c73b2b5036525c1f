#include "platform/process_launch.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/start_failure_message.h"
#include "platform/windows/command_line.h"

namespace platform {

LaunchCommand pendingLaunch;
DisplayRect displayRect;

namespace {

bool isCoreProgram(const std::string& program) {
    return program.compare(0, coresPrefix.size(), coresPrefix) == 0;
}

// The launcher's environment block with PATH set to `path`.
std::string environmentWithPath(const std::string& path) {
    std::string block;
    char* current = GetEnvironmentStringsA();
    for (const char* entry = current; entry && *entry; entry += std::strlen(entry) + 1) {
        if (_strnicmp(entry, "PATH=", 5) == 0) continue;
        block.append(entry);
        block += '\0';
    }
    if (current) FreeEnvironmentStringsA(current);
    block += "PATH=" + path;
    block += '\0';
    block += '\0';
    return block;
}

// Waits for the process while the thread's windows (the curtain) keep being served.
void waitPumpingMessages(HANDLE process) {
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1) return;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

}  // namespace

int setPendingLaunch(const LaunchCommand& command) {
    pendingLaunch = command;
    if (!pendingLaunch.empty()) openCurtain();
    return 0;
}

// A runner core runs in the app folder with the app folder and its cores folder first on its
// PATH (the child's environment only); any other program runs in its own folder.
void runPendingLaunch() {
    const LaunchCommand command = pendingLaunch;
    if (command.empty()) return;
    const bool core = isCoreProgram(command.argv[0]);
    const std::vector<std::string> argv = mappedLaunchArgv(command);
    const std::string& program = argv[0];

    std::string folder;
    std::string environment;
    if (core) {
        folder = appFolderPath;
        char oldPath[32768] = {};
        GetEnvironmentVariableA("PATH", oldPath, sizeof oldPath);
        const std::string cores = appFolderPath + "\\cores";
        environment = environmentWithPath(appFolderPath + ";" + cores +
                                          (oldPath[0] ? ";" + std::string(oldPath) : ""));
    } else {
        folder = programFolder(program);
    }

    const STARTUPINFOA startup = {};
    const StartedProcess started =
        startProcess(argv, folder, 0, startup, core ? environment.c_str() : nullptr);
    if (!started.process) {
        closeCurtain();
        logLine("couldn't start %s: error %lu", program.c_str(),
                static_cast<unsigned long>(started.error));
        showStartFailure(program);
        return;
    }
    waitPumpingMessages(started.process);
    CloseHandle(started.process);
}

}  // namespace platform
