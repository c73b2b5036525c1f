#include "tools/library_snapshot.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace tools {

const char* const librarySnapshotHeader =
    "# Quorvex library snapshot: path, system, size, modified, crc32";

namespace {

const size_t crcBlock = 262144;
// A row per game file, its path and four fields: room for 50,000 games and more with long paths.
const size_t kSnapshotFileBytes = 128 * 1024 * 1024;

const char* const acceptedMessage =
    "Snapshot updated: Quorvex now tracks the games on your SD card";
const char* const stillCheckingMessage = "Still checking your games...";
const char* const notCheckedMessage = "The library check hasn't finished yet";
const char* const notSavedMessage = "Couldn't save the library snapshot";

// The file has no quoting: a TAB or line feed in either text field would shift the fields of
// the row on reading (a system name with a TAB turns its size into the CRC field and reports
// the game as changed on every run).
bool writable(const SnapRecord& row) {
    return row.path.find_first_of("\t\n") == std::string::npos &&
           row.system.find_first_of("\t\n") == std::string::npos;
}

void sortByPath(std::vector<SnapRecord>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SnapRecord& a, const SnapRecord& b) { return a.path < b.path; });
}

// The snapshot file's text of the rows, in this order.
std::string snapshotText(const std::vector<SnapRecord>& rows) {
    std::string text = librarySnapshotHeader;
    text += '\n';
    char numbers[64];
    for (const SnapRecord& row : rows) {
        if (!writable(row)) continue;
        text += row.path;
        text += '\t';
        text += row.system;
        if (row.hasCrc) {
            snprintf(numbers, sizeof numbers, "\t%" PRId64 "\t%" PRId32 "\t%08" PRIx32 "\n",
                     row.size, row.modified, row.crc);
        } else {
            snprintf(numbers, sizeof numbers, "\t%" PRId64 "\t%" PRId32 "\t-\n", row.size,
                     row.modified);
        }
        text += numbers;
    }
    return text;
}

// Puts a new snapshot at `path` in one step (`replace`, true once it is there), keeping the
// one it replaces as "<path>.prev". The old generation is copied aside only once the new file
// is in place, so at every moment a complete snapshot lies under the file's own name, and a
// failed replace leaves both the file and its ".prev" as they were.
template <typename Replace>
bool putInPlace(const std::string& path, const Replace& replace) {
    std::string previous;
    const bool hadPrevious =
        platform::readWholeFile(path, previous, kSnapshotFileBytes) == platform::FileRead::whole;
    if (!replace()) return false;
    const std::string prevPath = path + ".prev";
    if (hadPrevious) {
        if (!platform::replaceFileContents(platform::mapPath(prevPath), previous)) {
            platform::logLine("library check: %s.prev not written",
                              platform::mapPath(path).c_str());
        }
    } else {
        platform::removePath(prevPath.c_str());
    }
    return true;
}

// The staged snapshot takes the file's place; the log says so when it can't.
bool putStagedFileInPlace() {
    if (putInPlace(platform::kLibrarySnapshotFile, [] {
            return platform::renamePath(platform::kStagedSnapshotFile,
                                        platform::kLibrarySnapshotFile) == 0;
        })) {
        return true;
    }
    platform::logLine("library check: the snapshot of the renames can't take its place: %s",
                      platform::fileErrorWords(errno, "library-snapshot.tsv").c_str());
    return false;
}

bool stagedFileThere() {
    platform::FileStat status;
    return platform::statPath(platform::kStagedSnapshotFile, &status) == 0;
}

void makeConfigFolders() {
    platform::makeDir(platform::kConfigRoot, 511);
    platform::makeDir(platform::kConfigFolder, 511);
}

// The check reads thousands of small files on its first run: one block for the whole run, not
// a fresh 256 KiB per file.
bool crcOfFile(const std::string& path, uint32_t& crc, std::vector<unsigned char>& block) {
    // A game's file swapped for a FIFO since its stat would hold the check in the open.
    FILE* file = platform::openRegularFile(path.c_str());
    if (!file) return false;
    uLong value = crc32(0L, Z_NULL, 0);
    size_t got;
    while ((got = fread(block.data(), 1, block.size(), file)) > 0) {
        value = crc32(value, block.data(), static_cast<uInt>(got));
    }
    const bool failed = ferror(file) != 0;
    fclose(file);
    crc = static_cast<uint32_t>(value);
    return !failed;
}

// A batch of the program's own moves on rows of the snapshot: a moved file's row takes its new
// path and a deleted file's row goes. A row already under the path that a row moves to gives
// way, as the file there is now the moved one. The batch applies as a whole, so that in a chain
// (a takes b's name, b a third one) each row moves once. A batch without such a chain, applied
// a second time, finds no row under its old paths and leaves the rows as they are.
void followMoves(std::vector<SnapRecord>& rows, const SnapMoves& moves) {
    const std::map<std::string, std::string> newPathOf(moves.begin(), moves.end());
    std::set<std::string> targets;
    for (const SnapRecord& row : rows) {
        const auto found = newPathOf.find(row.path);
        if (found != newPathOf.end() && !found->second.empty()) targets.insert(found->second);
    }
    std::vector<SnapRecord> kept;
    kept.reserve(rows.size());
    for (SnapRecord& row : rows) {
        const auto found = newPathOf.find(row.path);
        if (found != newPathOf.end()) {
            if (found->second.empty()) continue;
            row.path = found->second;
        } else if (targets.count(row.path)) {
            continue;
        }
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
}

// The batch on the missing findings: a file the program moved or deleted is missing no more,
// and neither is one whose path a moved file took.
void dropMovedFromMissing(std::vector<SnapRecord>& missing, const SnapMoves& moves) {
    std::set<std::string> touched;
    for (const auto& [from, to] : moves) {
        touched.insert(from);
        if (!to.empty()) touched.insert(to);
    }
    missing.erase(std::remove_if(missing.begin(), missing.end(),
                                 [&](const SnapRecord& row) { return touched.count(row.path); }),
                  missing.end());
}

}  // namespace

void LibrarySnapshot::start(std::vector<SnapFile> files) {
    if (running) return;
    const int32_t count = static_cast<int32_t>(files.size());
    if (!job_.start([this, files = std::move(files)]() mutable { run(files); }, count)) {
        platform::logLine("library check: no worker thread");
    }
}

std::vector<SnapRecord> LibrarySnapshot::missing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return missing_;
}

std::vector<SnapRecord> LibrarySnapshot::changed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changed_;
}

int32_t LibrarySnapshot::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

bool LibrarySnapshot::accept(std::string& message) {
    if (running) {
        message = stillCheckingMessage;
        return false;
    }
    // Held throughout, so that an accept and a check never write the file at the same time.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!checked_) {
        // Nothing has been seen yet: accepting now would replace the snapshot with an empty one.
        message = notCheckedMessage;
        return false;
    }
    std::vector<SnapRecord> rows = current_;
    sortByPath(rows);
    makeConfigFolders();
    if (!save(platform::kLibrarySnapshotFile, rows)) {
        // The findings stay: the file on disk still holds the old state, so the next check
        // would report them again anyway.
        message = std::string(notSavedMessage) + ": " +
                  platform::fileErrorWords(errno, "library-snapshot.tsv");
        return false;
    }
    missing_.clear();
    changed_.clear();
    // The files as they are hold the program's own moves already.
    unwritten_.clear();
    count_ = static_cast<int32_t>(rows.size());
    message = acceptedMessage;
    return true;
}

void LibrarySnapshot::join() {
    job_.join();
}

bool LibrarySnapshot::followRenames(const SnapMoves& moves) {
    return follow(moves);
}

bool LibrarySnapshot::forget(const std::vector<std::string>& paths) {
    SnapMoves moves;
    for (const std::string& path : paths) moves.emplace_back(path, "");
    return follow(std::move(moves));
}

bool LibrarySnapshot::follow(SnapMoves moves) {
    if (moves.empty()) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    followInMemory(moves);
    unwritten_.push_back(std::move(moves));
    if (checking_) return true;
    return writeUnwritten();
}

void LibrarySnapshot::followInMemory(const SnapMoves& moves) {
    dropMovedFromMissing(missing_, moves);
    followMoves(changed_, moves);
    followMoves(current_, moves);
}

bool LibrarySnapshot::followRenames(const SnapMoves& moves, const std::function<bool()>& commit) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (checking_) {
        if (!commit()) return false;
        followInMemory(moves);
        unwritten_.push_back(moves);
        return true;
    }
    std::vector<SnapRecord> rows;
    // Without a snapshot file there is no row to follow.
    const bool there = load(platform::kLibrarySnapshotFile, rows);
    if (there) {
        for (const SnapMoves& batch : unwritten_) followMoves(rows, batch);
        followMoves(rows, moves);
        sortByPath(rows);
        if (!platform::replaceFileContents(platform::mapPath(platform::kStagedSnapshotFile),
                                           snapshotText(rows)))
            return false;
    }
    if (!commit()) {
        if (there) platform::removePath(platform::kStagedSnapshotFile);
        return false;
    }
    followInMemory(moves);
    if (there && !putStagedFileInPlace()) {
        // The record says the rows moved: the next start puts the staged file in place, and
        // this run's next write of the file holds them meanwhile.
        unwritten_.push_back(moves);
        return true;
    }
    unwritten_.clear();
    if (there && checked_) count_ = static_cast<int32_t>(rows.size());
    return true;
}

void LibrarySnapshot::putStagedInPlace() {
    if (stagedFileThere()) putStagedFileInPlace();
}

void LibrarySnapshot::removeStaged() {
    if (stagedFileThere()) platform::removePath(platform::kStagedSnapshotFile);
}

bool LibrarySnapshot::writeUnwritten() {
    std::vector<SnapRecord> rows;
    // Without a snapshot file there is no row to follow.
    if (load(platform::kLibrarySnapshotFile, rows)) {
        for (const SnapMoves& batch : unwritten_) followMoves(rows, batch);
        sortByPath(rows);
        if (!save(platform::kLibrarySnapshotFile, rows)) return false;
        if (checked_) count_ = static_cast<int32_t>(rows.size());
    }
    unwritten_.clear();
    return true;
}

bool LibrarySnapshot::fileCrc(const std::string& path, uint32_t& crc) {
    std::vector<unsigned char> block(crcBlock);
    return crcOfFile(path, crc, block);
}

bool LibrarySnapshot::save(const std::string& path, const std::vector<SnapRecord>& rows) {
    const std::string text = snapshotText(rows);
    return putInPlace(path,
                      [&] { return platform::replaceFileContents(platform::mapPath(path), text); });
}

bool LibrarySnapshot::load(const std::string& path, std::vector<SnapRecord>& rows) {
    rows.clear();
    std::string bytes;
    if (platform::nothingRead(platform::readWholeFile(path, bytes, kSnapshotFileBytes)))
        return false;

    platform::forEachLine(bytes, [&](std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        const std::vector<std::string> fields = platform::splitFields(std::string(line), '\t');
        if (fields.size() < 5) return;
        SnapRecord row;
        row.path = fields[0];
        row.system = fields[1];
        row.size = std::strtoll(fields[2].c_str(), nullptr, 10);
        row.modified = static_cast<int32_t>(std::strtoll(fields[3].c_str(), nullptr, 10));
        if (fields[4] == "-") {
            row.hasCrc = false;
        } else {
            row.hasCrc = true;
            row.crc = static_cast<uint32_t>(std::strtoul(fields[4].c_str(), nullptr, 16));
        }
        rows.push_back(std::move(row));
    });
    return true;
}

void LibrarySnapshot::run(std::vector<SnapFile>& files) {
    std::vector<SnapMoves> moves;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        checking_ = true;
        moves = unwritten_;
    }
    std::vector<SnapRecord> oldRows;
    // A snapshot that is there but can't be read (not a plain file, its permissions) is never
    // written over: the check reports what it can and leaves the file as it is.
    platform::FileStat there;
    const bool kept = !load(platform::kLibrarySnapshotFile, oldRows) &&
                      platform::statPath(platform::kLibrarySnapshotFile, &there) == 0;
    if (kept) {
        platform::logLine("library check: library-snapshot.tsv can't be read; it is left as it is");
    }
    // Moves whose write failed earlier: the file still has the rows under their old paths.
    for (const SnapMoves& batch : moves) followMoves(oldRows, batch);
    std::map<std::string, const SnapRecord*> oldByPath;
    for (const SnapRecord& row : oldRows) oldByPath[row.path] = &row;

    std::vector<unsigned char> block(crcBlock);
    std::set<std::string> seen;
    std::vector<SnapRecord> newCurrent;
    std::vector<SnapRecord> newChanged;
    std::vector<SnapRecord> newBaseline;
    std::vector<SnapRecord> newMissing;

    for (size_t i = 0; i < files.size() && !stopRequested; ++i) {
        ++done;
        if (beforeFile) beforeFile(static_cast<int32_t>(i));
        SnapRecord record;
        record.path = std::move(files[i].path);
        record.system = std::move(files[i].system);

        platform::FileStat status;
        if (platform::statPath(record.path.c_str(), &status) != 0 || !status.isFile) continue;
        record.size = status.size;
        record.modified = static_cast<int32_t>(static_cast<uint32_t>(status.mtime));
        seen.insert(record.path);

        const auto found = oldByPath.find(record.path);
        const SnapRecord* old = found == oldByPath.end() ? nullptr : found->second;
        if (old && old->size == record.size && old->modified == record.modified && old->hasCrc) {
            record.crc = old->crc;
            record.hasCrc = true;
        } else if (record.size <= snapshotCrcLimit) {
            record.hasCrc = crcOfFile(record.path, record.crc, block);
        }

        newCurrent.push_back(record);
        if (old && old->hasCrc && record.hasCrc && old->crc != record.crc) {
            // The stored row stays in the baseline, so the file is reported until accepted.
            newChanged.push_back(record);
            newBaseline.push_back(*old);
        } else {
            newBaseline.push_back(std::move(record));
        }
    }

    if (stopRequested) {
        // The snapshot stays as it was, but for the program's own moves made meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        checking_ = false;
        if (!unwritten_.empty()) writeUnwritten();
        return;
    }

    for (const SnapRecord& row : oldRows) {
        if (seen.count(row.path)) continue;
        newMissing.push_back(row);
        newBaseline.push_back(row);
    }

    // Moves the program made while this check ran go into what it writes: the file is written
    // without the mutex, and written again when more came meanwhile.
    size_t taken = moves.size();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            moves.assign(unwritten_.begin() + static_cast<std::ptrdiff_t>(taken), unwritten_.end());
        }
        for (const SnapMoves& batch : moves) {
            followMoves(newBaseline, batch);
            dropMovedFromMissing(newMissing, batch);
            followMoves(newChanged, batch);
            followMoves(newCurrent, batch);
        }
        taken += moves.size();
        sortByPath(newBaseline);
        makeConfigFolders();
        const bool saved = !kept && save(platform::kLibrarySnapshotFile, newBaseline);

        std::lock_guard<std::mutex> lock(mutex_);
        if (unwritten_.size() != taken) continue;
        if (saved) unwritten_.clear();
        missing_ = std::move(newMissing);
        changed_ = std::move(newChanged);
        current_ = std::move(newCurrent);
        count_ = static_cast<int32_t>(newBaseline.size());
        checked_ = true;
        checking_ = false;
        break;
    }
    ready = true;
}

}  // namespace tools
