#include "platform/process_launch.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/launch_end.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/start_failure_message.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The launcher's environment block (in UTF-8) with PATH set to `path`.
std::string environmentWithPath(const std::string& path) {
    std::string block;
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; entry && *entry; entry += std::wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"PATH=", 5) == 0) continue;
        block += utf8Of(entry);
        block += '\0';
    }
    if (current) FreeEnvironmentStringsW(current);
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
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace

std::string launchRefusal(const LaunchCommand& command) {
    if (command.empty()) return "";
    const std::vector<std::string> argv = mappedLaunchArgv(command);
    return isBatchProgram(argv[0]) ? batchArgumentRefusal(argv) : "";
}

// A runner core runs in the app folder with the app folder and its cores folder first on its
// PATH (the child's environment only); any other program runs in its own folder.
void runPendingLaunch(const std::function<void()>& ended) {
    const LaunchCommand command = pendingLaunch;
    if (command.empty()) return;
    const bool core = isCoreProgram(command.argv[0]);
    const std::vector<std::string> argv = mappedLaunchArgv(command);
    const std::string& program = argv[0];

    std::string folder;
    std::string environment;
    if (core) {
        folder = appFolderPath;
        const std::string oldPath = environmentValue("PATH");
        const std::string cores = appFolderPath + "\\cores";
        environment = environmentWithPath(appFolderPath + ";" + cores +
                                          (oldPath.empty() ? "" : ";" + oldPath));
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
    if (ended) ended();
    DWORD exitCode = 0;
    if (GetExitCodeProcess(started.process, &exitCode) && exitCode != STILL_ACTIVE) {
        lastLaunchEnd = launchEndOfExitCode(programFileName(program), exitCode);
        logLine("%s", launchEndLogText(lastLaunchEnd).c_str());
    }
    CloseHandle(started.process);
}

}  // namespace platform
