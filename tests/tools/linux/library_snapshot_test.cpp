/*
 * Runs library checks against files in a test folder and compares three things afterwards: the
 * snapshot file on disk, its ".prev" generation and the findings held in memory. A test creates
 * game files, hands their device paths to a LibrarySnapshot, waits for the worker thread and then
 * alters the files and checks again. Device paths go to the code under test, while the tests reach
 * the same files through local(). Tests that need to act in the middle of a check hold the worker
 * in the beforeFile hook with a pair of semaphores. Two small tests at the end cover the message
 * text and the block-wise CRC without the fixture.
 */
#include "tools/library_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <semaphore>
#include <thread>

#include "platform/data_paths.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_folders.h"
#include "tools/library_check_message.h"

using namespace tools;

namespace {

using namespace std::chrono_literals;

// A fixed whole second, so expected rows can be spelled out: baseTime + 5 is stored as 1600000005.
// Tests shift it to make a file look touched, since a row with equal size and time keeps its
// stored CRC.
const int32_t baseTime = 1600000000;

// Reference value from zlib itself, computed in one call. crc32 with Z_NULL returns the start
// value that the real call continues from. The length is narrowed to uInt, which is enough here as
// the largest input is 64 MiB.
uint32_t zlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                       reinterpret_cast<const Bytef*>(bytes.data()),
                                       static_cast<uInt>(bytes.size())));
}

// Eight lowercase digits with leading zeros, the form the snapshot rows use: 0xabcd becomes
// "0000abcd". Eight digits and the terminator fit the 16 bytes.
std::string crcHex(uint32_t crc) {
    char text[16];
    snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// Maps "sdmc:" paths onto the fixture's data folder, so the same game can be named as the snapshot
// names it and as the host file system does. The snapshot file lies under that folder too, so
// removing data() resets both games and snapshot.
class LibrarySnapshotTest : public qxtest::FoldersTest {
protected:
    // Replaces the five characters of "sdmc:" with data(): "sdmc:/roms/a.sfc" becomes data() +
    // "/roms/a.sfc". The prefix isn't checked, so a path without it would lose its first five
    // characters.
    std::string local(const std::string& sdmcPath) const {
        return data() + sdmcPath.substr(std::string("sdmc:").size());
    }
    std::string snapshotFile() const { return local(platform::kLibrarySnapshotFile); }

    // A game file under roms/<folder>/ with a fixed modification time.
    SnapFile game(const std::string& folder, const std::string& file, const std::string& bytes,
                  int32_t modified = baseTime, const std::string& system = "SNES") {
        SnapFile handed{"sdmc:/roms/" + folder + "/" + file, system};
        qxtest::writeFile(local(handed.path), bytes);
        // Has to follow the write, which sets the modification time to the present.
        setTime(handed, modified);
        return handed;
    }
    // Sets access and modification time to the same whole second. A failed ASSERT leaves just this
    // helper; the calling test goes on with the failure recorded.
    void setTime(const SnapFile& file, int32_t modified) {
        struct utimbuf times = {modified, modified};
        ASSERT_EQ(utime(local(file.path).c_str(), &times), 0);
    }
    void sparse(const SnapFile& file, off_t size) {
        std::filesystem::create_directories(std::filesystem::path(local(file.path)).parent_path());
        qxtest::writeFile(local(file.path), "");
        // Extending an empty file with truncate makes a hole that reads as zeros, so a file of
        // gigabytes needs hardly any disk space where the file system supports holes. The time is
        // set afterwards because truncate changes it.
        ASSERT_EQ(truncate(local(file.path).c_str(), size), 0);
        setTime(file, baseTime);
    }

    // One whole check; the ready flag is exchanged as the interface does.
    void check(LibrarySnapshot& snapshot, std::vector<tools::SnapFile> files) {
        // The work happens on a thread, so join must come before anything is looked at. Exchanging
        // ready for false consumes the signal; left set, it would let the next check pass this
        // expectation without having published anything.
        snapshot.start(std::move(files));
        snapshot.join();
        EXPECT_FALSE(snapshot.running);
        EXPECT_TRUE(snapshot.ready.exchange(false));
    }

    // Reads the rows back from disk instead of asking the object, so a test sees what a later
    // session would load.
    std::vector<tools::SnapRecord> stored() {
        std::vector<tools::SnapRecord> rows;
        EXPECT_TRUE(tools::LibrarySnapshot::load(platform::kLibrarySnapshotFile, rows));
        return rows;
    }
};

// Keeps the order of the rows, so comparing the result also checks the sorting.
std::vector<std::string> paths(const std::vector<tools::SnapRecord>& rows) {
    std::vector<std::string> out;
    for (const SnapRecord& row : rows) out.push_back(row.path);
    return out;
}

TEST_F(LibrarySnapshotTest, EmptyLibraryWithoutSnapshotWritesOnlyTheHeader) {
    tools::LibrarySnapshot snapshot;
    check(snapshot, {});
    EXPECT_EQ(qxtest::readFile(snapshotFile()), std::string(tools::librarySnapshotHeader) + "\n");
    // With no earlier snapshot there is nothing to keep as the previous generation, and the
    // temporary file must not outlive the write.
    EXPECT_FALSE(qxtest::pathExists(snapshotFile() + ".prev"));
    EXPECT_FALSE(qxtest::pathExists(snapshotFile() + ".tmp"));
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_TRUE(snapshot.changed().empty());
    EXPECT_EQ(snapshot.count(), 0);
}

TEST_F(LibrarySnapshotTest, FirstCheckRecordsEveryExistingFileSortedByPath) {
    const SnapFile zelda = game("snes", "Zelda.sfc", "123456789", baseTime + 5);
    const SnapFile mario = game("snes", "Mario.sfc", "mario bytes", baseTime + 7);
    // Covers a nested folder, an empty file and a time before baseTime at once: the expected row
    // has size 0, time 1599999999 and CRC 00000000.
    const SnapFile sonic = game("md", "sub/Sonic.md", "", baseTime - 1, "Mega Drive");
    const SnapFile absent{"sdmc:/roms/snes/Absent.sfc", "SNES"};
    const SnapFile folder{"sdmc:/roms/snes", "SNES"};
    std::filesystem::create_directories(local("sdmc:/roms/snes/Folder.sfc"));
    const SnapFile folderGame{"sdmc:/roms/snes/Folder.sfc", "SNES"};

    tools::LibrarySnapshot snapshot;
    // The list is unsorted and half of it isn't a file: one path doesn't exist and two name
    // directories. All six count towards done and total, but just the three regular files become
    // rows. The absent one isn't missing either, because no stored row ever named it.
    check(snapshot, {zelda, absent, mario, folder, sonic, folderGame});
    EXPECT_EQ(snapshot.done, 6);
    EXPECT_EQ(snapshot.total, 6);
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_TRUE(snapshot.changed().empty());
    EXPECT_EQ(snapshot.count(), 3);

    // CRC-32 of "123456789" is the check value 0xcbf43926; an empty file's CRC is 0.
    const std::string expected =
        std::string(tools::librarySnapshotHeader) + "\n" +
        "sdmc:/roms/md/sub/Sonic.md\tMega Drive\t0\t1599999999\t00000000\n" +
        "sdmc:/roms/snes/Mario.sfc\tSNES\t11\t1600000007\t" + crcHex(zlibCrc("mario bytes")) +
        "\n" + "sdmc:/roms/snes/Zelda.sfc\tSNES\t9\t1600000005\tcbf43926\n";
    EXPECT_EQ(qxtest::readFile(snapshotFile()), expected);
}

// Only a CRC difference counts: size and time are merely the signal to read the file again.
TEST_F(LibrarySnapshotTest, ChangeIsJudgedByCrcOnly) {
    struct Case {
        const char* name;
        std::string newBytes;
        int32_t newTime;
        bool reported;
        bool crcReused;  // the stored CRC stays although the bytes differ
    };
    // Each case starts from "hello" at baseTime. "HELLO" with the same five bytes of length and
    // the same time goes unnoticed, as the file isn't read and the old CRC is kept. With the time
    // moved by 60 it is read and reported. "time only" is read as well, but the CRC agrees, so the
    // row silently takes the new time.
    const Case cases[] = {
        {"same size and time, other bytes", "HELLO", baseTime, false, true},
        {"other bytes and time", "HELLO", baseTime + 60, true, false},
        {"other size", "hello world", baseTime, true, false},
        {"time only", "hello", baseTime + 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the snapshot along with the games, so that each case begins with a first check and
        // not with rows of the case before.
        std::filesystem::remove_all(data());
        const SnapFile file = game("snes", "Game.sfc", "hello");
        tools::LibrarySnapshot snapshot;
        check(snapshot, {file});
        qxtest::writeFile(local(file.path), c.newBytes);
        setTime(file, c.newTime);
        check(snapshot, {file});

        ASSERT_EQ(snapshot.changed().size(), c.reported ? 1u : 0u);
        EXPECT_TRUE(snapshot.missing().empty());
        const std::vector<tools::SnapRecord> rows = stored();
        ASSERT_EQ(rows.size(), 1u);
        if (c.reported) {
            // Reported as seen now; the snapshot keeps the old row until the user accepts.
            const SnapRecord seen = snapshot.changed()[0];
            EXPECT_EQ(seen.path, file.path);
            EXPECT_EQ(seen.system, "SNES");
            EXPECT_EQ(seen.size, static_cast<int64_t>(c.newBytes.size()));
            EXPECT_EQ(seen.modified, c.newTime);
            EXPECT_EQ(seen.crc, zlibCrc(c.newBytes));
            EXPECT_EQ(rows[0].crc, zlibCrc("hello"));
            // The old time must stay in the row along with the old CRC. If the new time were
            // stored beside the old CRC, the next check would find size and time in agreement,
            // reuse that CRC and stop reporting the change.
            EXPECT_EQ(rows[0].modified, baseTime);
        } else {
            EXPECT_EQ(rows[0].crc, c.crcReused ? zlibCrc("hello") : zlibCrc(c.newBytes));
            EXPECT_EQ(rows[0].modified, c.newTime);
        }
    }
}

TEST_F(LibrarySnapshotTest, ChangedFileIsReportedUntilAccepted) {
    const SnapFile file = game("snes", "Game.sfc", "original");
    const SnapFile other = game("snes", "Other.sfc", "other");
    tools::LibrarySnapshot snapshot;
    check(snapshot, {file, other});
    // "damaged!" has eight bytes like "original", so the later time alone makes the check read the
    // file again.
    qxtest::writeFile(local(file.path), "damaged!");
    setTime(file, baseTime + 100);

    // The second run shows that reporting a change doesn't store it; otherwise the difference
    // would be gone after the first report.
    for (int run = 0; run < 2; ++run) {
        check(snapshot, {file, other});
        ASSERT_EQ(paths(snapshot.changed()), std::vector<std::string>{file.path});
    }
    // A new object (the next UI session) still sees it from the file on disk.
    {
        tools::LibrarySnapshot nextSession;
        check(nextSession, {file, other});
        EXPECT_EQ(paths(nextSession.changed()), std::vector<std::string>{file.path});
    }

    std::string message;
    // Accepting writes what the last check saw, without reading the games again in between. Row 0
    // is Game.sfc, which sorts before Other.sfc, and now carries the CRC of the new bytes.
    EXPECT_TRUE(snapshot.accept(message));
    EXPECT_EQ(message, "Snapshot updated: Quorvex now tracks the games on your SD card");
    EXPECT_TRUE(snapshot.changed().empty());
    EXPECT_EQ(snapshot.count(), 2);
    EXPECT_EQ(stored()[0].crc, zlibCrc("damaged!"));

    check(snapshot, {file, other});
    EXPECT_TRUE(snapshot.changed().empty());
    EXPECT_TRUE(snapshot.missing().empty());
}

TEST_F(LibrarySnapshotTest, MissingFileIsReportedAsStoredUntilItReturnsOrIsAccepted) {
    const SnapFile kept = game("snes", "Kept.sfc", "kept");
    const SnapFile gone = game("snes", "Gone.sfc", "gone bytes", baseTime + 3);
    const SnapFile removedSystem = game("gba", "Lost.gba", "gba", baseTime, "GBA");
    tools::LibrarySnapshot snapshot;
    check(snapshot, {kept, gone, removedSystem});

    // Moving the file aside instead of deleting it preserves its size and time, which the later
    // return to the same path relies on.
    std::filesystem::rename(local(gone.path), root() + "/aside");
    // The GBA system is no longer in the library: its game isn't handed at all.
    for (int run = 0; run < 2; ++run) {
        check(snapshot, {kept, gone});
        const std::vector<tools::SnapRecord> missing = snapshot.missing();
        // In the order of the snapshot file, which is sorted by path.
        ASSERT_EQ(paths(missing), (std::vector<std::string>{removedSystem.path, gone.path}));
        EXPECT_EQ(missing[0].system, "GBA");
        EXPECT_EQ(missing[1].size, 10);
        EXPECT_EQ(missing[1].modified, baseTime + 3);
        EXPECT_EQ(missing[1].crc, zlibCrc("gone bytes"));
        EXPECT_TRUE(missing[1].hasCrc);
        EXPECT_TRUE(snapshot.changed().empty());
        // Rows of missing files are carried over into the new snapshot and still counted: one game
        // found plus two missing make three.
        EXPECT_EQ(snapshot.count(), 3);
        EXPECT_EQ(stored().size(), 3u);
    }

    // Back with the same size and time: neither missing nor changed.
    std::filesystem::rename(root() + "/aside", local(gone.path));
    check(snapshot, {kept, gone});
    EXPECT_EQ(paths(snapshot.missing()), std::vector<std::string>{removedSystem.path});
    EXPECT_TRUE(snapshot.changed().empty());

    std::string message;
    // Accepting drops the rows that are still missing, which leaves the two games found by the
    // last check.
    EXPECT_TRUE(snapshot.accept(message));
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_EQ(snapshot.count(), 2);
    EXPECT_EQ(paths(stored()), (std::vector<std::string>{gone.path, kept.path}));
    check(snapshot, {kept, gone});
    EXPECT_TRUE(snapshot.missing().empty());
}

TEST_F(LibrarySnapshotTest, RenamedFilesKeepTheirRowsUnderTheNewPaths) {
    const SnapFile first = game("snes", "first.sfc", "first bytes");
    const SnapFile second = game("snes", "second.sfc", "second bytes");
    const SnapFile stale = game("snes", "Second (USA).sfc", "long gone");
    LibrarySnapshot snapshot;
    check(snapshot, {first, second, stale});
    // Leaves a row without a file, reported as missing. Its path then serves as the target of a
    // rename, which has to push the old row out instead of leaving two rows for one path.
    std::filesystem::remove(local(stale.path));
    check(snapshot, {first, second});
    ASSERT_EQ(paths(snapshot.missing()), std::vector<std::string>{stale.path});

    // A chain, as one batch of renames may hold: first takes second's name, second the stale
    // row's.
    const SnapFile renamedSecond{stale.path, "SNES"};
    const SnapFile renamedFirst{second.path, "SNES"};
    // On disk the order matters: second has to move away first, or renaming first would overwrite
    // it.
    std::filesystem::rename(local(second.path), local(renamedSecond.path));
    std::filesystem::rename(local(first.path), local(renamedFirst.path));
    // The pairs run from old to new path and apply to the rows as they were before the batch.
    // Taken one after the other, first's row would become second and then be carried on to the
    // stale path together with second's own row.
    ASSERT_TRUE(snapshot.followRenames({{first.path, second.path}, {second.path, stale.path}}));
    EXPECT_TRUE(snapshot.missing().empty());
    const std::vector<SnapRecord> rows = stored();
    // Sorting is by byte value, so "Second (USA).sfc" with a capital S comes before "second.sfc".
    ASSERT_EQ(paths(rows), (std::vector<std::string>{stale.path, second.path}));
    EXPECT_EQ(rows[0].crc, zlibCrc("second bytes"));
    EXPECT_EQ(rows[1].crc, zlibCrc("first bytes"));

    // A rename keeps size and time, so the moved rows match the files under their new names and
    // nothing is reported.
    check(snapshot, {renamedFirst, renamedSecond});
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_TRUE(snapshot.changed().empty());
    EXPECT_EQ(snapshot.count(), 2);

    // A check that runs meanwhile read the file before the rename: the rename goes into what
    // it writes, and the file it replaces stays as it was until then.
    std::binary_semaphore reached(0), proceed(0);
    snapshot.beforeFile = [&](int32_t index) {
        // Holds the worker at the first file alone. The test releases it once, so a second wait
        // would run into the 60 second limit.
        if (index > 0) return;
        reached.release();
        ASSERT_TRUE(proceed.try_acquire_for(60s));
    };
    snapshot.start({renamedFirst, renamedSecond});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    const std::string before = qxtest::readFile(snapshotFile());
    std::filesystem::rename(local(renamedFirst.path), local(first.path));
    EXPECT_TRUE(snapshot.followRenames({{renamedFirst.path, first.path}}));
    // The call succeeds although the file on disk is still the old one: success during a check
    // means the rename was taken on, not that it has been written.
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
    proceed.release();
    snapshot.join();
    // The hook must go before the next plain check, which would otherwise wait in it for a release
    // that nobody gives.
    snapshot.beforeFile = nullptr;
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_EQ(paths(stored()), (std::vector<std::string>{stale.path, first.path}));
    check(snapshot, {first, renamedSecond});
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_TRUE(snapshot.changed().empty());
}

// Renames whose record learns of their rows (the batch's journal): the new snapshot is whole
// beside the file when the record is told, and takes the file's place only once it was; a
// record that can't be told leaves the file, its findings and its previous generation alone.
TEST_F(LibrarySnapshotTest, RenamesTakeTheFilesPlaceOnlyOnceTheirRecordIsTold) {
    const SnapFile first = game("snes", "first.sfc", "first bytes");
    const SnapFile gone = game("snes", "gone.sfc", "gone bytes");
    LibrarySnapshot snapshot;
    check(snapshot, {first, gone});
    std::filesystem::remove(local(gone.path));
    // The second check provides all that a refused rename has to leave alone: a snapshot, a
    // previous generation and a missing finding.
    check(snapshot, {first});
    ASSERT_EQ(paths(snapshot.missing()), std::vector<std::string>{gone.path});
    const std::string before = qxtest::readFile(snapshotFile());
    const std::string previous = qxtest::readFile(snapshotFile() + ".prev");
    const std::string staged = local(platform::kStagedSnapshotFile);
    // One move concerns a game that exists and the other a row whose file is gone, so both kinds
    // of row have to follow.
    const SnapMoves moves = {{first.path, "sdmc:/roms/snes/First (USA).sfc"},
                             {gone.path, "sdmc:/roms/snes/Gone (USA).sfc"}};

    bool told = false;
    // The callback runs between writing the staged file and putting it in place. Inside it the
    // snapshot still has the old text while the staged file already loads with both new paths. Its
    // return value decides: false makes followRenames fail and remove the staged file.
    EXPECT_FALSE(snapshot.followRenames(moves, [&] {
        EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
        std::vector<SnapRecord> rows;
        EXPECT_TRUE(LibrarySnapshot::load(platform::kStagedSnapshotFile, rows));
        EXPECT_EQ(paths(rows), (std::vector<std::string>{moves[0].second, moves[1].second}));
        return told;
    }));
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), previous);
    EXPECT_FALSE(qxtest::pathExists(staged));
    EXPECT_EQ(paths(snapshot.missing()), std::vector<std::string>{gone.path});

    told = true;
    EXPECT_TRUE(snapshot.followRenames(moves, [&] { return told; }));
    EXPECT_EQ(paths(stored()), (std::vector<std::string>{moves[0].second, moves[1].second}));
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), before);
    EXPECT_FALSE(qxtest::pathExists(staged));
    // The renamed row leaves the missing list although no file exists under its new name. The row
    // itself stays in the snapshot, as the stored paths above show.
    EXPECT_TRUE(snapshot.missing().empty());
}

TEST_F(LibrarySnapshotTest, DeletedFilesLeaveTheSnapshotAlsoDuringACheckOrAfterAFailedWrite) {
    const SnapFile kept = game("snes", "Kept.sfc", "kept");
    const SnapFile first = game("snes", "First.sfc", "first");
    const SnapFile second = game("snes", "Second.sfc", "second");
    const SnapFile third = game("snes", "Third.sfc", "third");
    LibrarySnapshot snapshot;
    check(snapshot, {kept, first, second, third});

    std::filesystem::remove(local(first.path));
    // With no check running, the row is taken out of the file at once. Count falls from four to
    // three, and the deletion never shows up as a missing game.
    EXPECT_TRUE(snapshot.forget({first.path}));
    EXPECT_EQ(paths(stored()), (std::vector<std::string>{kept.path, second.path, third.path}));
    EXPECT_EQ(snapshot.count(), 3);

    // Deleted while a check runs, after the check has looked at the file.
    std::binary_semaphore reached(0), proceed(0);
    snapshot.beforeFile = [&](int32_t index) {
        // Lets the indexes 0 and 1 pass and stops at 2, when second.sfc, which has index 1, has
        // been dealt with. The worker then already holds a result for it, and forget has to keep
        // that result out of the file written at the end.
        if (index < 2) return;
        reached.release();
        ASSERT_TRUE(proceed.try_acquire_for(60s));
    };
    snapshot.start({kept, second, third});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    std::filesystem::remove(local(second.path));
    EXPECT_TRUE(snapshot.forget({second.path}));
    proceed.release();
    snapshot.join();
    snapshot.beforeFile = nullptr;
    EXPECT_TRUE(snapshot.ready.exchange(false));
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_EQ(paths(stored()), (std::vector<std::string>{kept.path, third.path}));

    // A write that fails leaves the row to the next check, which drops it.
    std::filesystem::remove(local(third.path));
    {
        // No complete row fits in 16 bytes, as the path alone is longer, so the write fails. The
        // limit ends with the enclosing block, which lets the check below write again.
        qxtest::FileSizeLimit full(16);
        EXPECT_FALSE(snapshot.forget({third.path}));
    }
    EXPECT_EQ(paths(stored()), (std::vector<std::string>{kept.path, third.path}));
    // Third.sfc isn't handed and its row is still on disk, which would normally make it missing.
    // The failed forget is remembered, so the row is dropped without a report.
    check(snapshot, {kept});
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_EQ(paths(stored()), std::vector<std::string>{kept.path});
}

TEST_F(LibrarySnapshotTest, AcceptRefusesBeforeAnyCheckAndWhileOneRuns) {
    const SnapFile file = game("snes", "Game.sfc", "bytes");
    {
        // Leaves a snapshot on disk while the object tested below has no check of its own behind
        // it. Writing that object's empty result would wipe the existing rows.
        tools::LibrarySnapshot earlier;
        check(earlier, {file});
    }
    const std::string before = qxtest::readFile(snapshotFile());

    tools::LibrarySnapshot snapshot;
    std::string message;
    // This session has seen nothing yet: an accept must not empty the snapshot.
    EXPECT_FALSE(snapshot.accept(message));
    EXPECT_EQ(message, "The library check hasn't finished yet");
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);

    std::binary_semaphore reached(0), proceed(0);
    snapshot.beforeFile = [&](int32_t) {
        reached.release();
        ASSERT_TRUE(proceed.try_acquire_for(60s));
    };
    snapshot.start({file});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    // The worker is held in the hook, so the check is certain to be running. This refusal has its
    // own message, distinct from the one for a session without a check.
    EXPECT_FALSE(snapshot.accept(message));
    EXPECT_EQ(message, "Still checking your games...");
    proceed.release();
    snapshot.join();
    EXPECT_TRUE(snapshot.accept(message));
}

TEST_F(LibrarySnapshotTest, FailedAcceptKeepsFindingsAndFile) {
    const SnapFile file = game("snes", "Game.sfc", "original");
    tools::LibrarySnapshot snapshot;
    check(snapshot, {file});
    // The new text is as long as the old one, so it is the time moved by nine seconds that leads
    // to the finding.
    qxtest::writeFile(local(file.path), "altered!");
    setTime(file, baseTime + 9);
    check(snapshot, {file});
    const std::string before = qxtest::readFile(snapshotFile());
    const std::string prevBefore = qxtest::readFile(snapshotFile() + ".prev");

    std::string message;
    {
        // Imitates a full disk: the write breaks off after 16 bytes. The finding, the snapshot and
        // its previous generation must all survive so that the user can accept again later, and
        // the partial temporary file must be gone.
        qxtest::FileSizeLimit full(16);
        EXPECT_FALSE(snapshot.accept(message));
    }
    EXPECT_EQ(message, "Couldn't save the library snapshot: the disk is full");
    EXPECT_EQ(snapshot.changed().size(), 1u);
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), prevBefore);
    EXPECT_FALSE(qxtest::pathExists(snapshotFile() + ".tmp"));
}

TEST_F(LibrarySnapshotTest, EachWriteKeepsThePreviousGeneration) {
    // A stale ".prev" with no snapshot beside it isn't a generation of anything.
    qxtest::writeFile(snapshotFile() + ".prev", "stale");
    tools::SnapFile file = game("snes", "Game.sfc", "one");
    tools::LibrarySnapshot snapshot;
    check(snapshot, {file});
    // The first write has nothing to move to ".prev", yet it must remove the stale one, or that
    // text would pass for an earlier snapshot.
    EXPECT_FALSE(qxtest::pathExists(snapshotFile() + ".prev"));
    const std::string first = qxtest::readFile(snapshotFile());

    const SnapFile second = game("snes", "Second.sfc", "two");
    // The added game changes the text, so the two generations can be told apart: the first text
    // moves to ".prev" and the longer one takes its place.
    check(snapshot, {file, second});
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), first);
    const std::string secondText = qxtest::readFile(snapshotFile());
    EXPECT_NE(secondText, first);

    // A run whose write fails still publishes, but leaves both files as they were.
    std::filesystem::remove(local(second.path));
    {
        // The helper also expects the ready flag here, so a failed write doesn't hold back the
        // findings. Count stays at two because the missing row is still tracked.
        qxtest::FileSizeLimit full(16);
        check(snapshot, {file, second});
    }
    EXPECT_EQ(paths(snapshot.missing()), std::vector<std::string>{second.path});
    EXPECT_EQ(snapshot.count(), 2);
    EXPECT_EQ(qxtest::readFile(snapshotFile()), secondText);
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), first);
    EXPECT_FALSE(qxtest::pathExists(snapshotFile() + ".tmp"));

    std::string message;
    EXPECT_TRUE(snapshot.accept(message));
    // The failed run replaced nothing, so the generation before this accept is still the text with
    // two rows.
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), secondText);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(LibrarySnapshotTest, DamagedSnapshotLinesAreSkipped) {
    // Four rows survive: both for a.sfc, b.sfc with two surplus fields, and c.sfc with an empty
    // system. Dropped are the blank lines, the comment in spite of its five fields, the line with
    // four fields, the one whose fifth field is empty, and the junk. CRLF endings and a last line
    // without an end are accepted.
    const std::string text =
        "# Quorvex library snapshot: path, system, size, modified, crc32\r\n"
        "sdmc:/roms/a.sfc\tSNES\t12\t-5\tdeadbeef\r\n"
        "\r\n"
        "\n"
        "# a comment\tline\twith\tfive\tfields\n"
        "sdmc:/roms/four.sfc\tSNES\t1\t2\n"
        "sdmc:/roms/trailing.sfc\tSNES\t1\t2\t\n"
        "sdmc:/roms/b.sfc\tSNES\tbig\tlate\tzz\textra\tfields\n"
        "sdmc:/roms/c.sfc\t\t4294967296\t1600000000\t-\n"
        "\x01\xff\tjunk\n"
        "sdmc:/roms/a.sfc\tGBA\t3\t4\t00000001";  // no line end at the very end
    qxtest::writeFile(snapshotFile(), text);

    // Starts with one row in the list to show that load replaces the contents: four rows come
    // back, not five.
    std::vector<tools::SnapRecord> rows = {tools::SnapRecord{}};
    ASSERT_TRUE(tools::LibrarySnapshot::load(platform::kLibrarySnapshotFile, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].path, "sdmc:/roms/a.sfc");
    EXPECT_EQ(rows[0].system, "SNES");
    EXPECT_EQ(rows[0].size, 12);
    EXPECT_EQ(rows[0].modified, -5);
    EXPECT_TRUE(rows[0].hasCrc);
    EXPECT_EQ(rows[0].crc, 0xdeadbeefu);
    // Numbers that aren't numbers read as 0, a malformed CRC as a CRC of 0.
    EXPECT_EQ(rows[1].path, "sdmc:/roms/b.sfc");
    EXPECT_EQ(rows[1].size, 0);
    EXPECT_EQ(rows[1].modified, 0);
    EXPECT_TRUE(rows[1].hasCrc);
    EXPECT_EQ(rows[1].crc, 0u);
    EXPECT_EQ(rows[2].system, "");
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, so a narrower size would
    // read as 0. The "-" in the last field means that no CRC is stored, which differs from a CRC
    // of 0.
    EXPECT_EQ(rows[2].size, 4294967296LL);
    EXPECT_FALSE(rows[2].hasCrc);
    // Load doesn't merge duplicates: the second row for a.sfc comes back beside the first, with
    // its own system and CRC.
    EXPECT_EQ(rows[3].system, "GBA");
    EXPECT_EQ(rows[3].crc, 1u);

    // A file that can't be opened gives false and also empties the list, so rows of an earlier
    // load don't linger.
    EXPECT_FALSE(tools::LibrarySnapshot::load("sdmc:/config/quorvex/nothing.tsv", rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(LibrarySnapshotTest, CheckOverDamagedSnapshotUsesItsGoodRows) {
    const SnapFile kept = game("snes", "Kept.sfc", "kept bytes", baseTime);
    // The stored CRC is reused (size and time agree), so the file isn't read: its bogus CRC
    // survives, which shows the row was taken in spite of the CRLF and the junk around it.
    qxtest::writeFile(snapshotFile(), "garbage without tabs\r\n" + kept.path +
                                          "\tSNES\t10\t1600000000\t0000abcd\r\n"
                                          "sdmc:/roms/snes/Gone.sfc\tSNES\t1\t1\n"
                                          "\t\t\t\t\n");
    tools::LibrarySnapshot snapshot;
    check(snapshot, {kept});
    // Gone.sfc isn't missing because its line has four fields and never became a row. The line of
    // bare tabs is ignored as well.
    EXPECT_TRUE(snapshot.missing().empty());
    EXPECT_TRUE(snapshot.changed().empty());
    // The check rewrites the file in its normal form: a header, plain line feeds and no junk.
    EXPECT_EQ(qxtest::readFile(snapshotFile()), std::string(tools::librarySnapshotHeader) + "\n" +
                                                    kept.path +
                                                    "\tSNES\t10\t1600000000\t0000abcd\n");
}

TEST_F(LibrarySnapshotTest, FilesAboveSixtyFourMebibytesAreNeverRead) {
    const SnapFile limit{"sdmc:/roms/ps2/Limit.iso", "PS2"};
    const SnapFile above{"sdmc:/roms/ps2/Above.iso", "PS2"};
    const SnapFile huge{"sdmc:/roms/ps2/Huge.iso", "PS2"};
    // 67108864 is 64 * 1024 * 1024, exactly the limit and still read; one byte more is not. The
    // third size is 3 GiB, above what a signed 32-bit number holds, so it also shows that sizes
    // are kept in full.
    sparse(limit, 67108864);
    sparse(above, 67108865);
    sparse(huge, 3221225472LL);

    tools::LibrarySnapshot snapshot;
    check(snapshot, {limit, above, huge});
    const std::vector<tools::SnapRecord> rows = stored();
    ASSERT_EQ(paths(rows), (std::vector<std::string>{above.path, huge.path, limit.path}));
    EXPECT_FALSE(rows[0].hasCrc);
    EXPECT_EQ(rows[1].size, 3221225472LL);
    EXPECT_FALSE(rows[1].hasCrc);
    EXPECT_TRUE(rows[2].hasCrc);
    // The file is one hole and reads as zeros, so its CRC must equal that of 64 MiB of zero bytes.
    EXPECT_EQ(rows[2].crc, zlibCrc(std::string(67108864, '\0')));
    const std::string text = qxtest::readFile(snapshotFile());
    EXPECT_NE(text.find(huge.path + "\tPS2\t3221225472\t1600000000\t-\n"), std::string::npos);
    EXPECT_NE(text.find(above.path + "\tPS2\t67108865\t1600000000\t-\n"), std::string::npos);

    // Without CRCs on both sides a large file can't be reported as changed.
    ASSERT_EQ(truncate(local(above.path).c_str(), 67108866), 0);
    check(snapshot, {limit, above, huge});
    EXPECT_TRUE(snapshot.changed().empty());
}

TEST_F(LibrarySnapshotTest, TextsWithTabsOrLineFeedsStayOutOfTheFile) {
    // Tabs separate the fields and line feeds the rows, and the format has no escape for them. A
    // name or system holding one would come back as a broken row, so the whole row is left out of
    // the file.
    const SnapFile tabbed = game("snes", "Tab\tName.sfc", "tab");
    const SnapFile fed = game("snes", "Line\nFeed.sfc", "feed");
    const SnapFile tabbedSystem = game("snes", "Plain.sfc", "plain", baseTime, "Super\tNES");
    const SnapFile normal = game("snes", "Normal.sfc", "normal");
    tools::LibrarySnapshot snapshot;
    // The second run starts from a snapshot that lacks three of the four games. They must neither
    // appear as findings nor slip into the file this time.
    for (int run = 0; run < 2; ++run) {
        check(snapshot, {tabbed, fed, tabbedSystem, normal});
        // Examined in memory (counted) but never stored, so never reported either.
        EXPECT_EQ(snapshot.count(), 4);
        EXPECT_TRUE(snapshot.missing().empty());
        EXPECT_TRUE(snapshot.changed().empty());
        EXPECT_EQ(paths(stored()), std::vector<std::string>{normal.path});
    }
    std::string message;
    // Accepting writes from memory, where all four rows are present, so it has to leave out the
    // same three.
    EXPECT_TRUE(snapshot.accept(message));
    EXPECT_EQ(paths(stored()), std::vector<std::string>{normal.path});
}

TEST_F(LibrarySnapshotTest, FiftyThousandFilesRoundTrip) {
    const int folders = 50, perFolder = 1000;
    std::vector<tools::SnapFile> files;
    std::map<std::string, std::string> contents;
    for (int f = 0; f < folders; ++f) {
        const std::string folder = "sdmc:/roms/sys" + std::to_string(f);
        std::filesystem::create_directories(local(folder));
        for (int g = 0; g < perFolder; ++g) {
            tools::SnapFile file{folder + "/Game " + std::to_string(g) + ".bin",
                                 "System " + std::to_string(f)};
            FILE* out = fopen(local(file.path).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            // Different bytes for each game, such as "7/12", so that a CRC stored with the wrong
            // path shows up. The map finds them by path because rows aren't in creation order:
            // "sys10" sorts before "sys2".
            const std::string bytes = std::to_string(f) + "/" + std::to_string(g);
            fputs(bytes.c_str(), out);
            fclose(out);
            contents[file.path] = bytes;
            files.push_back(std::move(file));
        }
    }
    tools::LibrarySnapshot snapshot;
    check(snapshot, files);
    EXPECT_EQ(snapshot.count(), 50000);

    std::vector<tools::SnapRecord> rows = stored();
    ASSERT_EQ(rows.size(), 50000u);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.path < b.path; }));
    for (const SnapRecord& row : rows) {
        const std::string& bytes = contents.at(row.path);
        ASSERT_TRUE(row.hasCrc) << row.path;
        ASSERT_EQ(row.crc, zlibCrc(bytes)) << row.path;
        ASSERT_EQ(row.size, static_cast<int64_t>(bytes.size()));
    }
    // save and load agree on every field.
    ASSERT_TRUE(tools::LibrarySnapshot::save("sdmc:/copy.tsv", rows));
    std::vector<tools::SnapRecord> again;
    ASSERT_TRUE(tools::LibrarySnapshot::load("sdmc:/copy.tsv", again));
    ASSERT_EQ(again.size(), rows.size());
    // Uses ASSERT so that the first mismatch ends the test instead of being repeated for thousands
    // of rows.
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(again[i].path, rows[i].path);
        ASSERT_EQ(again[i].system, rows[i].system);
        ASSERT_EQ(again[i].size, rows[i].size);
        ASSERT_EQ(again[i].modified, rows[i].modified);
        ASSERT_EQ(again[i].crc, rows[i].crc);
        ASSERT_EQ(again[i].hasCrc, rows[i].hasCrc);
    }

    std::filesystem::remove_all(local("sdmc:/roms/sys7"));
    // The full list is handed again although one folder is gone, so its 1000 rows are missing and
    // carried over: 49000 found and 1000 missing keep the count at 50000.
    check(snapshot, files);
    const std::vector<tools::SnapRecord> missing = snapshot.missing();
    ASSERT_EQ(missing.size(), 1000u);
    for (const SnapRecord& row : missing) EXPECT_EQ(row.system, "System 7");
    EXPECT_TRUE(snapshot.changed().empty());
    EXPECT_EQ(snapshot.count(), 50000);
}

TEST_F(LibrarySnapshotTest, StartWhileRunningIsIgnored) {
    const SnapFile first = game("snes", "First.sfc", "1");
    const SnapFile second = game("snes", "Second.sfc", "2");
    tools::LibrarySnapshot snapshot;
    std::binary_semaphore reached(0), proceed(0);
    snapshot.beforeFile = [&](int32_t index) {
        if (index != 0) return;
        reached.release();
        ASSERT_TRUE(proceed.try_acquire_for(60s));
    };
    snapshot.start({first});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    EXPECT_TRUE(snapshot.running);
    // The file held in the hook already counts as done.
    EXPECT_EQ(snapshot.done, 1);
    // The second start is dropped, not queued: total stays at one, and after the join only
    // First.sfc is stored.
    snapshot.start({first, second});
    EXPECT_EQ(snapshot.total, 1);
    proceed.release();
    snapshot.join();
    EXPECT_TRUE(snapshot.ready.exchange(false));
    EXPECT_EQ(paths(stored()), std::vector<std::string>{first.path});

    // Once finished, a new start runs (joining the old worker first).
    snapshot.start({first, second});
    // The hook is still installed and stops this run at its first file too. Both semaphores are
    // back at zero, as each release has been taken, so they can be used again.
    ASSERT_TRUE(reached.try_acquire_for(60s));
    proceed.release();
    snapshot.join();
    EXPECT_TRUE(snapshot.ready);
    EXPECT_EQ(snapshot.count(), 2);
}

TEST_F(LibrarySnapshotTest, StopLeavesFileAndFindingsUntouched) {
    const SnapFile kept = game("snes", "Kept.sfc", "kept");
    const SnapFile gone = game("snes", "Gone.sfc", "gone");
    tools::LibrarySnapshot snapshot;
    check(snapshot, {kept, gone});
    std::filesystem::remove(local(gone.path));
    check(snapshot, {kept, gone});
    ASSERT_EQ(snapshot.missing().size(), 1u);
    const std::string before = qxtest::readFile(snapshotFile());
    const std::string prevBefore = qxtest::readFile(snapshotFile() + ".prev");

    // Stopped at the first file: the stop is seen before the second one is taken.
    std::binary_semaphore reached(0), proceed(0);
    snapshot.beforeFile = [&](int32_t) {
        reached.release();
        ASSERT_TRUE(proceed.try_acquire_for(60s));
    };
    // A run that finished would now report Kept.sfc as missing too, so the unchanged list further
    // down proves that the partial result was thrown away.
    std::filesystem::remove(local(kept.path));
    snapshot.start({kept, gone});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    // Set while the worker is held in the hook, so it is certain to be seen after the release.
    // Done stays at one and ready stays false, which tells the interface that there is nothing new
    // to show.
    snapshot.stopRequested = true;
    proceed.release();
    snapshot.join();
    EXPECT_FALSE(snapshot.running);
    EXPECT_FALSE(snapshot.ready);
    EXPECT_EQ(snapshot.done, 1);
    EXPECT_EQ(paths(snapshot.missing()), std::vector<std::string>{gone.path});
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
    EXPECT_EQ(qxtest::readFile(snapshotFile() + ".prev"), prevBefore);

    // A stop that comes with the last file still ends the run without writing.
    snapshot.start({kept});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    // With a single file there is no next one before which the stop could be noticed, so it has to
    // be looked at again between the last file and the write. Reaching the hook also shows that
    // the earlier stop request doesn't block a new start.
    snapshot.stopRequested = true;
    proceed.release();
    snapshot.join();
    EXPECT_FALSE(snapshot.ready);
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
}

TEST_F(LibrarySnapshotTest, DestructorStopsARunningCheck) {
    const SnapFile kept = game("snes", "Kept.sfc", "kept");
    {
        // One check leaves a snapshot without a ".prev", so a ".prev" at the end could come only
        // from the run that is to be stopped.
        tools::LibrarySnapshot earlier;
        check(earlier, {kept});
    }
    const std::string before = qxtest::readFile(snapshotFile());
    std::filesystem::remove(local(kept.path));

    auto snapshot = std::make_unique<tools::LibrarySnapshot>();
    std::binary_semaphore reached(0);
    // The hook needs the plain pointer because reset() clears the unique_ptr before it runs the
    // destructor. The object stays alive until the destructor has finished with the worker.
    tools::LibrarySnapshot* raw = snapshot.get();
    // Holds the worker until the destructor has asked it to stop.
    snapshot->beforeFile = [&reached, raw](int32_t) {
        reached.release();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!raw->stopRequested && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    };
    // The same path three times leaves work after the first file, so the run ends by the stop and
    // not by reaching the end of the list.
    snapshot->start({kept, kept, kept});
    ASSERT_TRUE(reached.try_acquire_for(60s));
    // Runs the destructor while the worker waits in the hook. It has to request the stop and wait
    // for the thread, or the worker would go on using a destroyed object and the files read below
    // could still change.
    snapshot.reset();
    EXPECT_EQ(qxtest::readFile(snapshotFile()), before);
    // A written check would have moved the old file to ".prev".
    EXPECT_FALSE(qxtest::pathExists(snapshotFile() + ".prev"));
}

TEST(LibraryCheckMessage, CountsInOneText) {
    struct Case {
        size_t missing, changed;
        const char* text;
    };
    // Nothing found gives an empty text. The number of missing games picks "game is" or "games
    // are"; the changed part has no noun and needs no plural. A part with a count of zero is left
    // out together with its comma.
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, "1 game is missing since last time. See Settings > Library check"},
        {3, 0, "3 games are missing since last time. See Settings > Library check"},
        {0, 1, "1 changed since last time. See Settings > Library check"},
        {1, 2, "1 game is missing, 2 changed since last time. See Settings > Library check"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::libraryCheckMessage(c.missing, c.changed), c.text);
    }
}

TEST(LibrarySnapshotCrc, WholeFileInBlocksAndUnreadableFiles) {
    qxtest::TempFolder folder;
    // Larger than one 256 KiB block and not a multiple of it.
    std::string bytes(262144 * 2 + 1000, '\0');
    // Multiplying by the odd number 7 makes the bytes run through all 256 values before they
    // repeat, so the data isn't uniform as the sparse files are.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    qxtest::writeFile(folder.path() + "/big", bytes);
    uint32_t crc = 0;
    EXPECT_TRUE(tools::LibrarySnapshot::fileCrc(folder.path() + "/big", crc));
    EXPECT_EQ(crc, zlibCrc(bytes));

    // A known value in the result shows that a failed read leaves the caller's variable as it was,
    // so the return value must be checked before the CRC is used.
    crc = 42;
    EXPECT_FALSE(tools::LibrarySnapshot::fileCrc(folder.path() + "/absent", crc));
    EXPECT_EQ(crc, 42u);
    // A folder opens but can't be read: a read error, so no CRC to rely on.
    EXPECT_FALSE(tools::LibrarySnapshot::fileCrc(folder.path(), crc));
}

}  // namespace
