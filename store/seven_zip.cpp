/*
 * Finds or fetches a 7z extractor and runs unpacking programs as watched children. A fetched
 * extractor is checked against the configured hash before it is saved, and keptExtractorMatches
 * checks the saved copy again. runSevenZip only builds the arguments and runs the program it is
 * given without checking its hash, so a caller using the fetched copy has to ask
 * keptExtractorMatches first.
 */
#include "store/seven_zip.h"

#include "online/byte_text.h"
#include "online/sha256.h"
#include "platform/child_spawn.h"
#include "platform/folder_trees.h"
#include "platform/platform_names.h"
#include "platform/whole_file.h"
#include "store/store_catalog.h"
#include "store/store_downloads.h"
#include "store/store_endpoints.h"
#include "store/store_files.h"

namespace store {

const std::vector<std::string> sevenZipPrograms = {"7zz", "7z", "7za", "7zr"};
const size_t leastExtractorSize = 100000;

namespace {

// How often the folder's size and the cancel flag are looked at while the extractor works.
const int watchIntervalMs = 200;

}  // namespace

std::string findSevenZip() {
    // The order of names outranks the order of folders: all of PATH is searched for "7zz" before
    // "7z" is tried.
    for (const std::string& name : sevenZipPrograms) {
        const std::string found = platform::findOnPath(name);
        if (!found.empty()) return found;
    }
    return "";
}

std::string downloadedExtractorPath() {
    const std::string file = platform::kSevenZipExtractorFile;
    return file.empty() ? "" : storeStagingFolder + file;
}

bool matchesExtractorHash(const std::string& bytes) {
    const std::string expected = sevenZipExtractorSha256();
    if (expected.empty()) return false;
    uint8_t digest[32];
    online::sha256(bytes.data(), bytes.size(), digest);
    // The comparison is exact, so the setting has to be 64 lower-case hex digits.
    return online::lowerHex(digest, sizeof digest) == expected;
}

// 7-Zip's stand-alone extractor is some hundreds of kilobytes.
const int64_t largestExtractor = 16 * 1024 * 1024;

bool keptExtractorMatches() {
    const std::string path = downloadedExtractorPath();
    std::string bytes;
    return !path.empty() &&
           platform::readWholeFile(path, bytes, largestExtractor) == platform::FileRead::whole &&
           matchesExtractorHash(bytes);
}

ExtractorFetch fetchExtractor(const std::atomic<bool>& cancel) {
    const std::string path = downloadedExtractorPath();
    if (path.empty()) return ExtractorFetch::Failed;
    FetchResult reply;
    // keptExtractorMatches reads the file back under this same limit, so the two have to change
    // together.
    reply.answerLimit = largestExtractor;
    if (!fetchUrl(cancel, sevenZipSiteBase() + "/a/" + platform::kSevenZipExtractorFile, reply) ||
        reply.body.size() < leastExtractorSize) {
        return ExtractorFetch::Failed;
    }
    // An empty hash setting also ends here as Mismatch, and a copy kept earlier is left untouched.
    if (!matchesExtractorHash(reply.body)) return ExtractorFetch::Mismatch;
    return writeFileAtomic(path, reply.body) ? ExtractorFetch::Ready : ExtractorFetch::Failed;
}

SevenZipRun runUnpacker(const std::vector<std::string>& argv, const std::string& folder,
                        long long sizeLimit, int timeoutMs, const std::atomic<bool>& cancel) {
    if (cancel.load()) return SevenZipRun::Cancelled;
    platform::SpawnRequest request;
    request.argv = argv;
    request.quiet = true;
    request.fileSizeLimit = sizeLimit;
    // runWatched reports only that keepGoing stopped the child, so the callback leaves the reason
    // here. Cancelling is the preset, and only the size check changes it.
    SevenZipRun stopped = SevenZipRun::Cancelled;
    const auto keepGoing = [&] {
        // Cancelling is looked at first, so it wins over the size and skips the walk through the
        // folder.
        if (cancel.load()) return false;
        // Many files each under the per-file limit can still fill the disk.
        if (platform::pruneToPlainTree(folder) > sizeLimit) {
            stopped = SevenZipRun::TooLarge;
            return false;
        }
        return true;
    };
    // On Windows the deadline is tested only after a wait and a keepGoing call, so a 500 ms
    // timeout takes effect at about 600 ms, on the third check.
    switch (platform::runWatched(request, timeoutMs, watchIntervalMs, keepGoing)) {
        case platform::WatchedRun::Succeeded:
            return SevenZipRun::Done;
        case platform::WatchedRun::FileTooLarge:
            return SevenZipRun::TooLarge;
        case platform::WatchedRun::Stopped:
            return stopped;
        case platform::WatchedRun::TimedOut:
            return SevenZipRun::TimedOut;
        // Covers a program that could not be started as well as one that exited with a code other
        // than 0.
        case platform::WatchedRun::Failed:
            break;
    }
    return SevenZipRun::Failed;
}

SevenZipRun runSevenZip(const std::string& program, const std::string& archive,
                        const std::string& folder, long long sizeLimit, int timeoutMs,
                        const std::atomic<bool>& cancel) {
    // One argument each: "-o" and the folder belong together, and the archive comes after "--",
    // so no path is ever read as a switch.
    return runUnpacker({program, "x", "-y", "-bd", "-o" + folder, "--", archive}, folder, sizeLimit,
                       timeoutMs, cancel);
}

}  // namespace store
