#pragma once
// The library check: a snapshot of every game file (size, modification time, CRC-32) kept in
// library-snapshot.tsv, and a worker that compares the library's present state with it, so the
// user learns when game files disappeared or were altered behind the program's back.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/background_job.h"

namespace tools {

// One game file handed to the check.
struct SnapFile {
    std::string path;    // sdmc:/ path: the system's ROM folder, '/', the game's file (its key)
    std::string system;  // name of the game's system
};

// One file as one check saw it, and one row of the snapshot file.
struct SnapRecord {
    std::string path;
    std::string system;
    int64_t size = 0;
    int32_t modified = 0;  // low 32 bits of the modification time, seconds since 1970
    uint32_t crc = 0;      // zlib's CRC-32 of the whole file; 0 without hasCrc
    bool hasCrc = false;
};

class LibrarySnapshot {
public:
    LibrarySnapshot() = default;
    LibrarySnapshot(const LibrarySnapshot&) = delete;
    LibrarySnapshot& operator=(const LibrarySnapshot&) = delete;

    // Checks the files on the worker. Ignored (the list dropped) while a check runs; otherwise
    // joins the finished worker first. The published lists and `ready` stay as they are until
    // the new check publishes.
    void start(std::vector<SnapFile> files);
    // Copies, under the mutex, of what the last completed check found: rows of the snapshot
    // whose file is gone (as stored), and files whose content differs (as seen now).
    std::vector<SnapRecord> missing() const;
    std::vector<SnapRecord> changed() const;
    // Rows written by the last completed check or accept of this object; 0 before.
    int32_t count() const;
    // Makes the files as the last completed check saw them the new snapshot and clears the
    // findings. False, with everything left as it was, while a check runs, before any check
    // has completed, or when the snapshot can't be written. `message` gets the text for the
    // user in every case.
    bool accept(std::string& message);
    // Waits for the worker when there is one.
    void join();
    // Game files the program itself renamed (old path, new path): their rows in the snapshot
    // file and in the findings take the new path, so that the next check knows them as the
    // same files and doesn't report the old names missing. A row already under a new path
    // gives way. False, with nothing changed, while a check runs or when the file can't be
    // written.
    bool followRenames(const std::vector<std::pair<std::string, std::string>>& moves);

    // CRC-32 of a whole file read in 256 KiB blocks. True when it was read without error;
    // `crc` is set whenever the file could be opened.
    static bool fileCrc(const std::string& path, uint32_t& crc);
    // Writes the rows, in this order, as a snapshot file at `path` (rows whose path or system
    // holds a TAB or line feed are left out). The file is replaced whole; the file it replaces
    // becomes "<path>.prev". True when the new file is in place.
    static bool save(const std::string& path, const std::vector<SnapRecord>& rows);
    // Reads a snapshot file; malformed lines are skipped. True when the file could be opened.
    static bool load(const std::string& path, std::vector<SnapRecord>& rows);

    // A check published; the interface exchanges it. Not the job's `finished`: a stopped check
    // ends without publishing and raises no `ready`. The check raises it as its last step, so
    // `running` may still read true for that moment; the published lists are complete.
    std::atomic<bool> ready{false};

    // Test seam: when set (before start), the worker calls it with each file's index right
    // after `done` has counted that file, so a test can hold a check at a known point.
    std::function<void(int32_t)> beforeFile;

private:
    void run(std::vector<SnapFile>& files);

    mutable std::mutex mutex_;  // guards the lists, count_ and checked_
    std::vector<SnapRecord> missing_;
    std::vector<SnapRecord> changed_;
    std::vector<SnapRecord> current_;  // every game file that existed at the last check
    int32_t count_ = 0;
    bool checked_ = false;  // a check has completed and published
    // After every member the check uses: its destructor asks the check to stop and joins the
    // worker before they go.
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& running = job_.busy;
    std::atomic<bool>& stopRequested = job_.stopRequested;  // the worker stops before the next file
    std::atomic<int32_t>& done = job_.done;                 // files taken by the running check
    std::atomic<int32_t>& total = job_.total;               // files handed to the running check
};

// The header line of the snapshot file, without its line end.
extern const char* const librarySnapshotHeader;
// Files above this size are never read; they get no CRC.
constexpr int64_t snapshotCrcLimit = 67108864;

}  // namespace tools
