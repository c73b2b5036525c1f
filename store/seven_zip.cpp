#include "store/seven_zip.h"

#include "platform/child_spawn.h"
#include "platform/folder_trees.h"

namespace store {

const std::vector<std::string> sevenZipPrograms = {"7zz", "7z", "7za", "7zr"};

namespace {

// How often the folder's size and the cancel flag are looked at while the extractor works.
const int watchIntervalMs = 200;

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
    request.quiet = true;
    request.fileSizeLimit = sizeLimit;
    SevenZipRun stopped = SevenZipRun::Cancelled;
    const auto keepGoing = [&] {
        if (cancel.load()) return false;
        // Many files each under the per-file limit can still fill the disk.
        if (platform::pruneToPlainTree(folder) > sizeLimit) {
            stopped = SevenZipRun::TooLarge;
            return false;
        }
        return true;
    };
    switch (platform::runWatched(request, timeoutMs, watchIntervalMs, keepGoing)) {
        case platform::WatchedRun::Succeeded:
            return SevenZipRun::Done;
        case platform::WatchedRun::FileTooLarge:
            return SevenZipRun::TooLarge;
        case platform::WatchedRun::Stopped:
            return stopped;
        case platform::WatchedRun::TimedOut:
            return SevenZipRun::TimedOut;
        case platform::WatchedRun::Failed:
            break;
    }
    return SevenZipRun::Failed;
}

}  // namespace store
