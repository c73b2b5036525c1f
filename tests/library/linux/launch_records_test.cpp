/*
 * Tests how launches and play sessions get into the library. recordLaunch counts a launch, saves
 * the library and writes last-launch.txt; after the game, takeLastSession reads that file or the
 * runner's last-session.txt and books the time or a quick exit. Many tests are about saves that
 * fail: a file size limit or an unreadable library.tsv makes them fail, and bookings wait in
 * Library::unsaved, which is moved from one Library to the next within a run. The clock stands
 * still unless a test moves clock_.
 */
#include "library/launch_records.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "tests/library/held_clock_test.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unreadable_file.h"

namespace {

using library::Library;
using library::LibraryEntry;

const int32_t now = qxtest::kHeldClockStart;
const std::string key = "sdmc:/roms/gba/Game \"1\" (\xC3\x89).gba";

class LaunchRecordsTest : public qxtest::HeldClockTest {
protected:
    std::string path(const char* name) const { return data() + "/config/quorvex/" + name; }
    std::string launchFile() const { return path("last-launch.txt"); }
    std::string sessionFile() const { return path("last-session.txt"); }
    // A fresh Library shows what is on disk, apart from what the Library under test still holds in
    // memory. A key that isn't saved gives an empty entry.
    LibraryEntry savedEntry() const {
        Library saved;
        saved.load();
        return saved.entries[key];
    }
    // A saved library with the game played once, and the hand-over file of a 600 s session in
    // `handOver`: the runner's last-session.txt, or the launcher's last-launch.txt. False when
    // the library can't be saved.
    bool handOverASession(bool runner, std::string& handOver) const;
};

// Counts back from the fixed start and not from clock_; a negative number gives a launch in the
// future.
std::string launchedAgo(int64_t seconds) {
    return std::to_string(now - seconds) + "\t" + key + "\n";
}

bool LaunchRecordsTest::handOverASession(bool runner, std::string& handOver) const {
    Library launched;
    launched.entries[key].plays = 1;
    if (!launched.save()) return false;
    handOver = runner ? sessionFile() : launchFile();
    // Both files tell of 600 seconds: the runner's gives the length itself, while the launcher's
    // gives the start, from which the length is worked out.
    qxtest::writeFile(handOver, runner ? "600\t" + key + "\n" : launchedAgo(600));
    return true;
}

TEST_F(LaunchRecordsTest, RecordLaunchCountsSavesAndLeavesTheLaunchFile) {
    Library lib;
    lib.entries[key].plays = 4;
    lib.recordLaunch(key);
    EXPECT_EQ(lib.entries[key].plays, 5);
    EXPECT_EQ(lib.entries[key].last_played, now);
    EXPECT_EQ(savedEntry(), lib.entries[key]);
    EXPECT_EQ(qxtest::readFile(launchFile()), std::to_string(now) + "\t" + key + "\n");
    EXPECT_FALSE(qxtest::pathExists(launchFile() + ".tmp"));

    // The next session books the wall-clock time since then.
    clock_ = now + 125;
    Library next;
    next.load();
    // Starts out as true so that the false below must come from the call.
    bool quickExit = true;
    EXPECT_EQ(next.takeLastSession(systems_, quickExit), key);
    EXPECT_FALSE(quickExit);
    EXPECT_EQ(next.sessionStart, now);
    EXPECT_EQ(next.sessionSeconds, 125);
    EXPECT_EQ(next.entries[key].play_seconds, 125);
    EXPECT_FALSE(qxtest::pathExists(launchFile()));
}

// One row: the two hand-over files, either of which may be missing, and what is expected of the
// booking. 77 and 88 in the results mean that nothing was booked, and sessionLeft that the
// runner's file is still there.
struct BookingCase {
    const char* name;
    std::optional<std::string> session;  // last-session.txt
    std::optional<std::string> launch;   // last-launch.txt
    std::string bookedKey;
    bool quickExit;
    int32_t sessionStart;  // the library starts with 77 and 88
    int32_t sessionSeconds;
    int32_t quickExits;  // the entry starts with 2 quick exits and 100 s
    int32_t playSeconds;
    bool sessionLeft;
};

TEST_F(LaunchRecordsTest, TakeLastSessionBooksTheGameThatRanLast) {
    const std::string crlfKeyLine = "600\t" + key + "\r\n";
    // The runner's file wins over the launcher's if it has content, even a line that can't be
    // used. Up to 43200 seconds are booked: a runner's 7200 make 100 + 7200 = 7300, while 50000,
    // or a launch 46800 ago, add nothing. For a launch, 59 seconds is a quick exit, which raises
    // the count from 2 to 3 and adds no time; 60 seconds resets the count to 0 and is booked. A
    // runner's 0 seconds is no quick exit.
    const BookingCase cases[] = {
        {"runner 2 h", "7200\t" + key + "\n", launchedAgo(9000), key, false, now - 7200, 7200, 0,
         7300, false},
        {"runner beyond 12 h", "50000\t" + key, launchedAgo(9000), key, false, now, 0, 0, 100,
         false},
        {"runner 0 s", "0\t" + key, std::nullopt, key, false, now, 0, 0, 100, false},
        {"runner CR LF", crlfKeyLine, std::nullopt, key, false, now - 600, 600, 0, 700, false},
        {"runner without TAB", "7200\n", launchedAgo(30), "", false, 77, 88, 2, 100, false},
        {"empty runner file", "", launchedAgo(30), key, true, now - 30, 30, 3, 100, true},
        {"launch 30 s ago", std::nullopt, launchedAgo(30), key, true, now - 30, 30, 3, 100, false},
        {"launch 0 s ago", std::nullopt, launchedAgo(0), key, true, now, 0, 3, 100, false},
        {"launch 59 s ago", std::nullopt, launchedAgo(59), key, true, now - 59, 59, 3, 100, false},
        {"launch 60 s ago", std::nullopt, launchedAgo(60), key, false, now - 60, 60, 0, 160, false},
        {"launch 12 h ago", std::nullopt, launchedAgo(43200), key, false, now - 43200, 43200, 0,
         43300, false},
        {"launch 13 h ago", std::nullopt, launchedAgo(46800), key, false, now - 46800, 0, 0, 100,
         false},
        {"launch in the future", std::nullopt, launchedAgo(-100), "", false, 77, 88, 2, 100, false},
        {"launch CR LF", std::nullopt, std::to_string(now - 120) + "\t" + key + "\r\n", key, false,
         now - 120, 120, 0, 220, false},
        {"launch without TAB", std::nullopt, std::to_string(now - 120) + "\n", "", false, 77, 88, 2,
         100, false},
        {"no files", std::nullopt, std::nullopt, "", false, 77, 88, 2, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(sessionFile());
        std::filesystem::remove(launchFile());
        std::filesystem::remove(path("library.tsv"));
        if (c.session) qxtest::writeFile(sessionFile(), *c.session);
        if (c.launch) qxtest::writeFile(launchFile(), *c.launch);
        Library lib;
        lib.sessionStart = 77;
        lib.sessionSeconds = 88;
        LibraryEntry& entry = lib.entries[key];
        entry.plays = 1, entry.quick_exits = 2, entry.play_seconds = 100;

        // The opposite of the expected value, so a call that leaves it untouched fails.
        bool quickExit = !c.quickExit;
        EXPECT_EQ(lib.takeLastSession(systems_, quickExit), c.bookedKey);
        EXPECT_EQ(quickExit, c.quickExit);
        EXPECT_EQ(lib.sessionStart, c.sessionStart);
        EXPECT_EQ(lib.sessionSeconds, c.sessionSeconds);
        EXPECT_EQ(lib.entries[key].quick_exits, c.quickExits);
        EXPECT_EQ(lib.entries[key].play_seconds, c.playSeconds);
        EXPECT_EQ(qxtest::pathExists(sessionFile()), c.sessionLeft);
        EXPECT_FALSE(qxtest::pathExists(launchFile()));
        // A row without a booking need not have saved library.tsv, which was removed above, so
        // there may be no entry to compare.
        if (!c.bookedKey.empty()) {
            EXPECT_EQ(savedEntry(), lib.entries[key]);
        }
    }
}

TEST_F(LaunchRecordsTest, CountersAtTheTopOfTheRangeStayThere) {
    qxtest::writeFile(sessionFile(), "7200\t" + key);
    Library lib;
    // Just 10 below the top: adding 7200 has to stop at INT32_MAX, since signed overflow is
    // undefined behaviour.
    lib.entries[key].play_seconds = INT32_MAX - 10;
    bool quickExit = false;
    lib.takeLastSession(systems_, quickExit);
    EXPECT_EQ(lib.entries[key].play_seconds, INT32_MAX);

    lib.entries[key].quick_exits = INT32_MAX;
    lib.entries[key].plays = INT32_MAX;
    lib.recordLaunch(key);
    EXPECT_EQ(lib.entries[key].plays, INT32_MAX);
    // The clock hasn't moved since recordLaunch, so this is a session of 0 seconds and thus a
    // quick exit.
    lib.takeLastSession(systems_, quickExit);
    EXPECT_TRUE(quickExit);
    EXPECT_EQ(lib.entries[key].quick_exits, INT32_MAX);
}

TEST_F(LaunchRecordsTest, AHandOverFileStaysUntilASaveHoldsItsSession) {
    std::string handOver;
    ASSERT_TRUE(handOverASession(true, handOver));
    {
        // A full disk: library.tsv can't be written, so the session must stay told of.
        qxtest::FileSizeLimit fullDisk(16);
        Library lib;
        lib.load();
        bool quickExit = true;
        EXPECT_EQ(lib.takeLastSession(systems_, quickExit), key);
        EXPECT_EQ(lib.entries[key].play_seconds, 600);
        EXPECT_TRUE(qxtest::pathExists(handOver));
    }
    // The next start books it again, this time for good.
    Library next;
    // This Library starts from the saved 0 seconds, so the total is 600 and not 1200.
    next.load();
    bool quickExit = true;
    EXPECT_EQ(next.takeLastSession(systems_, quickExit), key);
    EXPECT_FALSE(qxtest::pathExists(handOver));
    EXPECT_EQ(savedEntry().play_seconds, 600);
}

TEST_F(LaunchRecordsTest, ALaunchBookedButNotSavedIsBookedAgainAsLongAsItWasOrNotAtAll) {
    const std::string records = path("library.tsv");
    // Two ways to fail: the launch reached library.tsv and the booking didn't, or neither did. The
    // result must be the same, 7 + 1 = 8 plays and 7200 + 300 = 7500 seconds.
    for (const bool launchSaved : {true, false}) {
        SCOPED_TRACE(launchSaved ? "the launch saved" : "the launch not saved either");
        std::filesystem::remove(records);
        Library saved;
        saved.entries[key].plays = 7;
        saved.entries[key].play_seconds = 7200;
        ASSERT_TRUE(saved.save());
        clock_ = now;
        Library run;
        {
            // library.tsv can't be read from the launch, or from the return, on.
            std::optional<qxtest::UnreadableFile> held;
            if (!launchSaved) held.emplace(records);
            run.load();
            run.recordLaunch(key);
            if (launchSaved) held.emplace(records);
            clock_ = now + 300;
            Library back;
            // In the second pass no saved library holds the launch, so it is handed on in memory,
            // before load(), which takes it in.
            back.unsaved = std::move(run.unsaved);
            back.load();
            bool quickExit = true;
            EXPECT_EQ(back.takeLastSession(systems_, quickExit), key);
            EXPECT_FALSE(back.save());
            // The launch file now holds start, end and a flag: 1 if the launch itself still has to
            // be counted, 0 if library.tsv already holds it.
            EXPECT_EQ(qxtest::readFile(launchFile()),
                      std::to_string(now) + " " + std::to_string(now + 300) + " " +
                          (launchSaved ? "0" : "1") + "\t" + key + "\n");
        }
        // The run ended so; the next start, an hour later, books the session as it was.
        clock_ = now + 3900;
        // The end in the file keeps the session at 300 seconds; counted from the launch to this
        // start it would be 3900.
        Library next;
        next.load();
        bool quickExit = true;
        EXPECT_EQ(next.takeLastSession(systems_, quickExit), key);
        EXPECT_FALSE(quickExit);
        EXPECT_EQ(next.sessionStart, now);
        EXPECT_EQ(next.sessionSeconds, 300);
        EXPECT_EQ(savedEntry().plays, 8);
        EXPECT_EQ(savedEntry().play_seconds, 7500);
        EXPECT_EQ(savedEntry().last_played, now);
        EXPECT_FALSE(qxtest::pathExists(launchFile()));
    }

    // On a full disk last-launch.txt can't say how long the session was: the booking is only in
    // memory, where the first save that finds room stores it.
    clock_ = now;
    Library run;
    run.load();
    run.recordLaunch(key);
    clock_ = now + 300;
    {
        qxtest::FileSizeLimit fullDisk(16);
        run.load();
        bool quickExit = true;
        EXPECT_EQ(run.takeLastSession(systems_, quickExit), key);
        // Left in place, the file would have a later start count the time up to its own clock.
        EXPECT_FALSE(qxtest::pathExists(launchFile()));
    }
    ASSERT_TRUE(run.save());
    EXPECT_EQ(savedEntry().plays, 9);
    EXPECT_EQ(savedEntry().play_seconds, 7800);
}

TEST_F(LaunchRecordsTest, ABookingLeftToTheCallerWaitsInMemoryUntilItsSave) {
    for (const bool runner : {true, false}) {
        SCOPED_TRACE(runner ? "last-session.txt" : "last-launch.txt");
        std::string handOver;
        ASSERT_TRUE(handOverASession(runner, handOver));
        Library lib;
        lib.load();
        bool quickExit = true;
        EXPECT_EQ(lib.takeLastSession(systems_, quickExit, library::BookingSave::ByCaller), key);
        EXPECT_EQ(lib.entries[key].play_seconds, 600);
        // Nothing written yet, and the hand-over file still tells of the session.
        EXPECT_EQ(savedEntry().play_seconds, 0);
        EXPECT_TRUE(qxtest::pathExists(handOver));
        // It is save() that removes the hand-over file, once the booking is in library.tsv.
        ASSERT_TRUE(lib.save());
        EXPECT_EQ(savedEntry().play_seconds, 600);
        EXPECT_FALSE(qxtest::pathExists(handOver));
    }
}

TEST_F(LaunchRecordsTest, AGamePlayedOnAFullDiskIsSavedOnceThereIsRoomAndCountedOnce) {
    Library saved;
    saved.entries[key].plays = 7;
    saved.entries[key].play_seconds = 7200;
    ASSERT_TRUE(saved.save());
    Library launching;
    {
        qxtest::FileSizeLimit fullDisk(16);
        ASSERT_TRUE(launching.load());
        launching.recordLaunch(key);
        EXPECT_NE(launching.saveError, 0);
        // The line for last-launch.txt is longer than the 16 bytes allowed, so no launch file is
        // left behind.
        EXPECT_FALSE(qxtest::pathExists(launchFile()));
    }
    EXPECT_EQ(savedEntry().plays, 7);

    // The next session of the run books the launch that no file tells of; its save fails too.
    clock_ = now + 600;
    Library next;
    next.unsaved = std::move(launching.unsaved);
    {
        qxtest::FileSizeLimit fullDisk(16);
        ASSERT_TRUE(next.load());
        // load() adds the unsaved launch to the 7 saved plays.
        EXPECT_EQ(next.entries[key].plays, 8);
        bool quickExit = true;
        // There is no file to read here: the launch comes from unsaved, and its length is the 600
        // seconds the clock has moved.
        EXPECT_EQ(next.takeLastSession(systems_, quickExit, library::BookingSave::ByCaller), key);
        EXPECT_FALSE(next.save());
        EXPECT_EQ(next.saveError, EFBIG);
    }
    EXPECT_EQ(savedEntry().plays, 7);

    // Room again: one save holds the launch and its session, and no later session adds them.
    ASSERT_TRUE(next.save());
    EXPECT_EQ(savedEntry().plays, 8);
    EXPECT_EQ(savedEntry().play_seconds, 7800);
    Library later;
    // After a save that succeeded, what is handed on must hold no launch or booking, or they would
    // be added twice.
    later.unsaved = std::move(next.unsaved);
    later.load();
    bool quickExit = true;
    EXPECT_EQ(later.takeLastSession(systems_, quickExit), "");
    ASSERT_TRUE(later.save());
    EXPECT_EQ(savedEntry().plays, 8);
    EXPECT_EQ(savedEntry().play_seconds, 7800);
}

TEST_F(LaunchRecordsTest, ABookingNoSaveHeldIsNotBookedAgainForTheNextLaunch) {
    std::string handOver;
    ASSERT_TRUE(handOverASession(true, handOver));
    const std::string other = "sdmc:/roms/gba/Other.gba";
    Library booking;
    {
        qxtest::FileSizeLimit fullDisk(16);
        booking.load();
        bool quickExit = true;
        EXPECT_EQ(booking.takeLastSession(systems_, quickExit), key);
        // The launch of a second game removes the runner's file, though no save holds that session
        // yet; the booking lives on in unsaved.
        booking.recordLaunch(other);
    }
    // The runner's file of the first game can't be taken for the second.
    EXPECT_FALSE(qxtest::pathExists(handOver));

    clock_ = now + 120;
    Library next;
    next.unsaved = std::move(booking.unsaved);
    next.load();
    bool quickExit = true;
    EXPECT_EQ(next.takeLastSession(systems_, quickExit), other);
    Library stored;
    stored.load();
    EXPECT_EQ(stored.entries[key].plays, 1);
    EXPECT_EQ(stored.entries[key].play_seconds, 600);
    EXPECT_EQ(stored.entries[other].plays, 1);
    EXPECT_EQ(stored.entries[other].play_seconds, 120);
}

TEST_F(LaunchRecordsTest, QuickExitsAddUpUntilTheRunnerClosedCleanly) {
    Library lib;
    for (int i = 0; i < 3; ++i) {
        lib.recordLaunch(key);
        // Five seconds is under the minute, so each round is a quick exit and nothing resets the
        // count.
        clock_ += 5;
        bool quickExit = false;
        ASSERT_EQ(lib.takeLastSession(systems_, quickExit), key);
        ASSERT_TRUE(quickExit);
    }
    EXPECT_EQ(lib.entries[key].quick_exits, 3);

    // The last argument says whether the runner closed cleanly: false changes nothing, true sets
    // the count to 0 and saves that.
    EXPECT_FALSE(library::excuseQuickExit(lib, key, false));
    EXPECT_EQ(lib.entries[key].quick_exits, 3);
    EXPECT_TRUE(library::excuseQuickExit(lib, key, true));
    EXPECT_EQ(lib.entries[key].quick_exits, 0);
    EXPECT_EQ(savedEntry().quick_exits, 0);
}

}  // namespace
