// What the hand-over files of the last game say is booked only when it can have been: a session
// that can't is left out with its files and a log line, a game merely absent now is booked, and
// the end its program's return wrote is the end booked however late the next start comes.
#include <gtest/gtest.h>

#include <string>

#include "library/launch_records.h"
#include "platform/platform_names.h"
#include "tests/library/held_clock_test.h"

namespace {

using library::Library;

const int32_t now = qxtest::kHeldClockStart;
const std::string key = "sdmc:/roms/gba/Played.gba";

class LastSessionChecksTest : public qxtest::HeldClockTest {
protected:
    std::string config(const std::string& name) const { return data() + "/config/quorvex/" + name; }
};

TEST_F(LastSessionChecksTest, ASessionThatCantHaveBeenIsLeftOutWithItsFiles) {
    const std::string launched = std::to_string(now - 600);
    struct Case {
        const char* name;
        const char* file;
        std::string line;
    };
    const Case cases[] = {
        {"launched later than now", "last-launch.txt", std::to_string(now + 100) + "\t" + key},
        {"booked as launched in 2033", "last-launch.txt", "2000000000 2000040000 1\t" + key},
        {"ended later than now", "last-launch.txt",
         launched + " " + std::to_string(now + 39400) + " 1\t" + key},
        {"ended before its launch", "last-launch.txt",
         launched + " " + std::to_string(now - 700) + "\t" + key},
        {"a parent step", "last-launch.txt", launched + "\tsdmc:/roms/gba/../../../../tmp/x"},
        {"under no ROM folder", "last-launch.txt", launched + "\tsdmc:/tmp/x.gba"},
        {"the ROM folder itself", "last-launch.txt", launched + "\tsdmc:/roms/gba/"},
        {"a control byte", "last-launch.txt", launched + "\tsdmc:/roms/gba/a\x01.gba"},
        {"longer than a path", "last-launch.txt",
         launched + "\tsdmc:/roms/gba/" + std::string(platform::kLongestPathBytes, 'a')},
        {"the runner's key of no game", "last-session.txt", "600\tsdmc:/roms/gba/../../x.gba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::writeFile(config(c.file), c.line + "\n");
        Library lib;
        library::LibraryEntry& entry = lib.entries[key];
        entry.plays = 1, entry.quick_exits = 2, entry.play_seconds = 100;
        bool quickExit = true;
        EXPECT_EQ(lib.takeLastSession(systems_, quickExit), "");
        EXPECT_FALSE(quickExit);
        // No record for a key of no game, and the game's own is as it was.
        EXPECT_EQ(lib.entries.size(), 1u);
        EXPECT_EQ(lib.entries[key].quick_exits, 2);
        EXPECT_EQ(lib.entries[key].play_seconds, 100);
        EXPECT_FALSE(qxtest::pathExists(config("library.tsv")));
        EXPECT_FALSE(qxtest::pathExists(config(c.file)));
    }
}

TEST_F(LastSessionChecksTest, TheEndWrittenAtTheGamesReturnIsBookedForAGameAbsentNow) {
    // The game's file isn't there (a drive not plugged in): its key is still a game's.
    ASSERT_FALSE(qxtest::pathExists(data() + "/roms/gba/Played.gba"));
    Library launching;
    launching.recordLaunch(key);
    clock_ = now + 300;
    library::recordLaunchEnd();
    EXPECT_EQ(qxtest::readFile(config("last-launch.txt")),
              std::to_string(now) + " " + std::to_string(now + 300) + "\t" + key + "\n");
    // A second call (a return whose first was cut short) keeps the end written first.
    clock_ = now + 400;
    library::recordLaunchEnd();

    // The next start comes an hour after the game ended, as after a kill in the return.
    clock_ = now + 3900;
    Library next;
    next.load();
    bool quickExit = true;
    EXPECT_EQ(next.takeLastSession(systems_, quickExit), key);
    EXPECT_FALSE(quickExit);
    EXPECT_EQ(next.sessionStart, now);
    EXPECT_EQ(next.sessionSeconds, 300);
    EXPECT_EQ(next.entries[key].play_seconds, 300);
    EXPECT_EQ(next.entries[key].plays, 1);
}

}  // namespace
