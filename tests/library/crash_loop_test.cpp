#include "library/crash_loop.h"

#include <gtest/gtest.h>

#include <ctime>

#include "library/emulator_choice.h"
#include "library/launch_records.h"
#include "library/unix_time.h"
#include "online/reports.h"
#include "tests/support/test_folders.h"

namespace {

using library::Library;
using library::System;

const std::string key = "sdmc:/roms/psx/Disc \"One\".cue";

// Each step is one UI session after a game ran: the records are read, the hand-over files
// booked, and the rule applied with the runner's verdict from its log.
class CrashLoopTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        clock_ = static_cast<int32_t>(time(nullptr));
        library::setUnixClockForTest([this] { return clock_; });
        systems.resize(2);
        systems[0].romFolder = "sdmc:/roms/ps";  // a shorter folder that must not claim the key
        systems[1].romFolder = "sdmc:/roms/psx";
        System& s = systems[1];
        s.emulator = "sdmc:/emulators/default";
        s.alternatives = {"sdmc:/emulators/a", "sdmc:/emulators/b", "sdmc:/emulators/c"};
        for (const char* name : {"default", "a", "c"}) {
            qxtest::writeFile(data() + "/emulators/" + name, "");
        }
    }
    void TearDown() override {
        library::setUnixClockForTest({});
        FoldersTest::TearDown();
    }
    std::string file(const char* name) const { return data() + "/config/quorvex/" + name; }

    // The game is launched, the emulator closes after seconds, and the next session starts.
    std::string closedAfter(int seconds, bool* quickExit = nullptr) {
        Library lib;
        lib.load();
        lib.recordLaunch(key);
        clock_ += seconds;
        return nextSession(quickExit);
    }
    std::string nextSession(bool* quickExit = nullptr) {
        Library lib;
        lib.load();
        bool quick = false;
        const std::string booked = lib.takeLastSession(systems, quick);
        if (quickExit) *quickExit = quick;
        if (booked.empty() || !quick) return "";
        return library::applyCrashLoopRule(systems, lib, booked,
                                           online::Reports::runnerClosedRecently());
    }
    library::LibraryEntry saved() const {
        Library lib;
        lib.load();
        return lib.entries[key];
    }
    void choose(int32_t emulator, int32_t changed = 0) {
        Library lib;
        lib.load();
        lib.entries[key].emulator = emulator;
        lib.entries[key].emulator_changed = changed;
        lib.save();
    }
    std::vector<System> systems;
    int32_t clock_ = 0;
};

TEST_F(CrashLoopTest, SecondQuickExitMovesToTheNextAlternativeThatExists) {
    choose(1);
    bool quick = false;
    EXPECT_EQ(closedAfter(5, &quick), "");
    EXPECT_TRUE(quick);
    EXPECT_EQ(saved().quick_exits, 1);
    EXPECT_EQ(closedAfter(0),
              "Disc \"One\" kept closing with a, so Quorvex will try c next time. Y on the game "
              "to change it");
    EXPECT_EQ(saved().emulator, 3);
    EXPECT_EQ(saved().quick_exits, 0);
    EXPECT_EQ(saved().emulator_name, "");  // the user never chose, so no identity is kept

    // On the last alternative there is nowhere to go.
    EXPECT_EQ(closedAfter(3), "");
    EXPECT_EQ(closedAfter(3),
              "Disc \"One\" closed quickly twice. Press Y on it to try another emulator");
    EXPECT_EQ(saved().emulator, 3);
    EXPECT_EQ(saved().quick_exits, 2);
    EXPECT_EQ(closedAfter(4),
              "Disc \"One\" closed quickly twice. Press Y on it to try another emulator");
    EXPECT_EQ(saved().quick_exits, 3);
}

TEST_F(CrashLoopTest, FromTheDefaultTheDefaultIsNeverProposed) {
    systems[1].alternatives = {"sdmc:/emulators/default", "sdmc:/emulators/b", "sdmc:/emulators/c"};
    choose(0, 1700000000);
    closedAfter(1);
    EXPECT_EQ(closedAfter(1),
              "Disc \"One\" kept closing with default, so Quorvex will try c next time. Y on the "
              "game to change it");
    EXPECT_EQ(saved().emulator, 3);
    EXPECT_EQ(saved().emulator_name, "c");
    EXPECT_EQ(library::emulatorIdentity(systems[1], "sdmc:/emulators/c"), "c");
}

// The chosen b is not installed, so the default ran in its place: the message names the one
// that kept closing.
TEST_F(CrashLoopTest, AMissingChoiceIsToldByTheEmulatorThatRanInItsPlace) {
    choose(2);
    closedAfter(1);
    EXPECT_EQ(closedAfter(1),
              "Disc \"One\" kept closing with default, so Quorvex will try c next time. Y on the "
              "game to change it");
    EXPECT_EQ(saved().emulator, 3);
}

TEST_F(CrashLoopTest, WithoutAlternativesOnlyAHint) {
    systems[1].alternatives.clear();
    closedAfter(2);
    EXPECT_EQ(closedAfter(2),
              "Disc \"One\" closed quickly twice. Try another clock profile with Y");
    EXPECT_EQ(saved().emulator, 0);
}

TEST_F(CrashLoopTest, LongSessionsAndTheRunnersOwnCountBreakTheLoop) {
    choose(1);
    closedAfter(5);
    EXPECT_EQ(closedAfter(600), "");
    EXPECT_EQ(saved().quick_exits, 0);

    closedAfter(5);
    // The runner measured its session: never a quick exit, whatever the launch time says.
    {
        Library lib;
        lib.load();
        lib.recordLaunch(key);
    }
    qxtest::writeFile(file("last-session.txt"), "3\t" + key + "\n");
    bool quick = true;
    EXPECT_EQ(nextSession(&quick), "");
    EXPECT_FALSE(quick);
    EXPECT_EQ(saved().quick_exits, 0);
    EXPECT_EQ(saved().emulator, 1);
}

TEST_F(CrashLoopTest, RunnerThatClosedCleanlyIsNotHeldAgainst) {
    const std::string log = data() + "/config/quorvex-pellion/last-run.log";
    choose(1);
    closedAfter(5);
    qxtest::writeFile(log, "started\nquitting\nunloading the game\nclosed\n");
    EXPECT_EQ(closedAfter(5), "");
    EXPECT_EQ(saved().quick_exits, 0);
    EXPECT_EQ(saved().emulator, 1);

    // A log of a run that crashed excuses nothing.
    qxtest::writeFile(log, "started\nrunning\n");
    closedAfter(5);
    EXPECT_NE(closedAfter(5), "");
    EXPECT_EQ(saved().emulator, 3);
}

}  // namespace
