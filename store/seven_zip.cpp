#include "store/seven_zip.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/child_spawn.h"
#include "platform/folder_trees.h"

const std::vector<std::string> sevenZipPrograms = {"7zz", "7z", "7za", "7zr"};

namespace {

// How often the folder's size and the cancel flag are looked at while the extractor works.
const int watchIntervalMs = 200;

void endGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string findSevenZip() {
    for (const std::string& name : sevenZipPrograms) {
        const std::string found = platform::findOnPath(name);
        if (!found.empty()) return found;
    }
    return "";
}

SevenZipRun runSevenZip(const std::string& program, const std::string& archive,
                        const std::string& folder, long long sizeLimit, int timeoutMs,
                        const std::atomic<bool>& cancel) {
    if (cancel.load()) return SevenZipRun::Cancelled;
    platform::SpawnRequest request;
    // One argument each: "-o" and the folder belong together, and the archive comes after "--",
    // so no path is ever read as a switch.
    request.argv = {program, "x", "-y", "-bd", "-o" + folder, "--", archive};
    request.ownProcessGroup = true;
    request.quiet = true;
    request.fileSizeLimit = sizeLimit;
    int error = 0;
    const pid_t pid = platform::spawnChild(request, &error);
    if (pid < 0) return SevenZipRun::Failed;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const platform::ChildWait wait =
            platform::waitForChild(pid, watchIntervalMs, -1, nullptr, &status);
        if (wait == platform::ChildWait::Ended) {
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) return SevenZipRun::TooLarge;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SevenZipRun::Done
                                                                 : SevenZipRun::Failed;
        }
        if (wait == platform::ChildWait::Failed) {
            endGroup(pid);
            return SevenZipRun::Failed;
        }
        if (cancel.load()) {
            endGroup(pid);
            return SevenZipRun::Cancelled;
        }
        // Many files each under the per-file limit can still fill the disk.
        if (platform::pruneToPlainTree(folder) > sizeLimit) {
            endGroup(pid);
            return SevenZipRun::TooLarge;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            endGroup(pid);
            return SevenZipRun::TimedOut;
        }
    }
}
