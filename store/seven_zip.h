#pragma once
// Unpacking .7z downloads with the system's own 7-Zip extractor (Debian's 7zip package). The
// store never fetches an extractor, and nothing it downloads is ever run.
#include <atomic>
#include <string>
#include <vector>

namespace store {

// The extractor names looked for on PATH, in order.
extern const std::vector<std::string> sevenZipPrograms;  // "7zz", "7z", "7za", "7zr"

// The full path of the first extractor found on PATH; "" when none is installed.
std::string findSevenZip();

enum class SevenZipRun { Done, Failed, TooLarge, TimedOut, Cancelled };

// Runs `program` to unpack the local archive into the local folder, as a hidden child with no
// shell, in a process group of its own. No file it writes may grow past `sizeLimit` bytes, and
// the folder is watched while it works: once the folder holds more than `sizeLimit` bytes in
// all, after `timeoutMs`, or as soon as `cancel` is set, the child and everything it started
// are ended. Done only when it exited by itself with 0.
SevenZipRun runSevenZip(const std::string& program, const std::string& archive,
                        const std::string& folder, long long sizeLimit, int timeoutMs,
                        const std::atomic<bool>& cancel);

}  // namespace store
