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

// Game files the program itself moved, as one batch: (old path, new path), or (path, "") for
// a file it deleted.
using SnapMoves = std::vector<std::pair<std::string, std::string>>;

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
    // user in every case: a snapshot that can't be written is told by its cause.
    bool accept(std::string& message);
    // Waits for the worker when there is one.
    void join();
    // Game files the program itself renamed (old path, new path), as one batch: their rows in
    // the snapshot file take the new path, so that the next check knows them as the same files
    // and doesn't report the old names missing. A row already under the path that a row moves
    // to gives way. The findings follow at once: a moved file is missing no more.
    // While a check runs, the batch goes into the snapshot that the check writes (the check
    // read the file before the renames); otherwise the file is rewritten now. False when that
    // write fails: the batch then goes into the next check's snapshot.
    bool followRenames(const SnapMoves& moves);
    // The same for a batch whose record (rename-undo.tsv) learns of its rows within `commit`,
    // so that the record and the file agree whatever instant a kill falls on: the snapshot with
    // the batch (and any earlier one not written yet) is written whole beside the file
    // (platform::kStagedSnapshotFile), `commit` is called, and only when it returns true does the
    // new file take the old one's place and the findings follow. False, with the file and the
    // findings as they were, when the new file can't be written or `commit` fails. Without a
    // snapshot file there is no row to follow, and `commit` decides alone. While a check runs, the
    // rows go into the snapshot that the check writes, after `commit`: a caller that needs them in
    // the file first stops the check before.
    bool followRenames(const SnapMoves& moves, const std::function<bool()>& commit);
    // A start after a kill: the snapshot that a batch's commit told of takes the file's place
    // when it is still beside it; one whose commit was never told goes.
    static void putStagedInPlace();
    static void removeStaged();
    // Game files the program itself deleted: their rows leave the snapshot file and the
    // findings, so that the next check doesn't report them missing. Written as followRenames
    // writes.
    bool forget(const std::vector<std::string>& paths);

    // CRC-32 of a whole file read in 256 KiB blocks. True when it was read without error;
    // `crc` is set whenever the file could be opened.
    static bool fileCrc(const std::string& path, uint32_t& crc);
    // Writes the rows, in this order, as a snapshot file at `path` (rows whose path or system
    // holds a TAB or line feed are left out). The file is replaced whole; the file it replaces
    // becomes "<path>.prev". True when the new file is in place; else errno tells why.
    static bool save(const std::string& path, const std::vector<SnapRecord>& rows);
    // Reads a snapshot file; malformed lines are skipped. True when the file could be opened as a
    // plain file within its bound.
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
    bool follow(SnapMoves moves);
    // The batch on the findings and on the check's rows of the files as they are. Mutex held.
    void followInMemory(const SnapMoves& moves);
    // Rewrites the snapshot file with every batch of unwritten_ and empties it. Mutex held.
    bool writeUnwritten();

    mutable std::mutex mutex_;  // guards the lists, count_, checked_, checking_ and unwritten_
    std::vector<SnapRecord> missing_;
    std::vector<SnapRecord> changed_;
    std::vector<SnapRecord> current_;  // every game file that existed at the last check
    int32_t count_ = 0;
    bool checked_ = false;  // a check has completed and published
    // From the moment a check reads the snapshot file until it has written it and published:
    // the check then writes the file, and nothing else does.
    bool checking_ = false;
    // The program's own moves, in order, that the snapshot file doesn't hold yet.
    std::vector<SnapMoves> unwritten_;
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
