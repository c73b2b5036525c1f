// A hidden child that is watched while it runs, and finding a program on PATH.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/child_spawn.h"
#include "platform/windows/job_process.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

bool isProgramFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// "NAME=value" texts as one environment block, each ended by a NUL and the block by another.
std::string environmentBlock(const std::vector<std::string>& environment) {
    std::string block;
    for (const std::string& entry : environment) {
        block += entry;
        block += '\0';
    }
    block += '\0';
    return block;
}

}  // namespace

std::string findOnPath(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return "";
    const std::string folders = environmentValue("PATH");
    const std::string file =
        name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0 ? name
                                                                                 : name + ".exe";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(';', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "\\" + file;
            if (isProgramFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Windows has no limit on the size of one file a process writes: keepGoing's checks are the
// only limit, and FileTooLarge never comes. The child runs without a window, in a job object
// that ends everything it started, and with the launcher.
WatchedRun runWatched(SpawnRequest request, int timeoutMs, int intervalMs,
                      const std::function<bool()>& keepGoing) {
    if (request.argv.empty() || request.argv[0].empty()) return WatchedRun::Failed;
    if (request.argv[0].find_first_of("/\\") == std::string::npos) {
        request.argv[0] = findOnPath(request.argv[0]);
        if (request.argv[0].empty()) return WatchedRun::Failed;
    }
    STARTUPINFOA startup = {};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    const std::string block = request.environment ? environmentBlock(*request.environment) : "";
    JobProcess run = startInJob(request.argv, request.workingFolder, CREATE_NO_WINDOW, startup,
                                request.environment ? block.c_str() : nullptr);
    if (!run.process) return WatchedRun::Failed;

    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    WatchedRun outcome = WatchedRun::Failed;
    for (;;) {
        const DWORD waited = WaitForSingleObject(run.process, static_cast<DWORD>(intervalMs));
        if (waited == WAIT_OBJECT_0) {
            DWORD exitCode = 1;
            outcome = GetExitCodeProcess(run.process, &exitCode) && exitCode == 0
                          ? WatchedRun::Succeeded
                          : WatchedRun::Failed;
            break;
        }
        if (waited != WAIT_TIMEOUT) break;
        if (!keepGoing()) {
            outcome = WatchedRun::Stopped;
            break;
        }
        if (GetTickCount64() >= deadline) {
            outcome = WatchedRun::TimedOut;
            break;
        }
    }
    endJobProcess(run);
    return outcome;
}

}  // namespace platform
