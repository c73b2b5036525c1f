#pragma once
// Unpacking .7z downloads and self-extracting ones. Linux: the system's own 7-Zip extractor
// (Debian's 7zip package), and nothing the store downloads is ever run. Windows: 7-Zip's
// stand-alone extractor, fetched once from the 7-Zip site and run only while its SHA-256 equals
// the setting sevenZipExtractorSha256(); a self-extracting download is run to unpack itself.
#include <atomic>
#include <string>
#include <vector>

namespace store {

// The extractor names looked for on PATH, in order.
extern const std::vector<std::string> sevenZipPrograms;  // "7zz", "7z", "7za", "7zr"

// The full path of the first extractor found on PATH; "" when none is installed.
std::string findSevenZip();

// Where the fetched extractor is kept (sdmc:/): the store's staging folder and
// platform::kSevenZipExtractorFile; "" where the system's extractor is used instead.
std::string downloadedExtractorPath();
// The least size of a real extractor: a shorter reply is an error page.
extern const size_t leastExtractorSize;  // 100,000 bytes
// Whether these bytes have the SHA-256 the setting names; never while the setting is empty.
bool matchesExtractorHash(const std::string& bytes);
// Whether the kept extractor is there and matches.
bool keptExtractorMatches();

enum class ExtractorFetch { Ready, Failed, Mismatch };

// Fetches sevenZipSiteBase() + "/a/" + platform::kSevenZipExtractorFile and keeps it at
// downloadedExtractorPath(). Ready only when the reply is at least leastExtractorSize bytes,
// matches the hash and was saved whole; a reply that doesn't match is never saved.
ExtractorFetch fetchExtractor(const std::atomic<bool>& cancel);

enum class SevenZipRun { Done, Failed, TooLarge, TimedOut, Cancelled };

// Runs argv (a program and its arguments, no shell) to unpack into the local folder, as a
// hidden child in a process group (Windows: a job object) of its own. No file it writes may grow
// past `sizeLimit` bytes where the system can limit that, and the folder is watched while it
// works: once the folder holds more than `sizeLimit` bytes in all, after `timeoutMs`, or as soon
// as `cancel` is set, the child and everything it started are ended. Done only when it exited by
// itself with 0.
SevenZipRun runUnpacker(const std::vector<std::string>& argv, const std::string& folder,
                        long long sizeLimit, int timeoutMs, const std::atomic<bool>& cancel);

// runUnpacker of the 7-Zip extractor `program` over the local archive.
SevenZipRun runSevenZip(const std::string& program, const std::string& archive,
                        const std::string& folder, long long sizeLimit, int timeoutMs,
                        const std::atomic<bool>& cancel);

}  // namespace store
