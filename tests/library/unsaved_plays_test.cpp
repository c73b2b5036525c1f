// Play records whose file exists but can't be read: the file is left as it is, the plays of
// the run are counted in memory and handed from one session to the next, and the first save
// after the file reads again stores them on top of its records, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/launch_records.h"
#include "library/play_records.h"
#include "library/unsaved_plays.h"
#include "tests/library/held_clock_test.h"
#include "tests/support/test_folders.h"
#include "tests/support/unreadable_file.h"

namespace {

using library::Library;

const int32_t now = qxtest::kHeldClockStart;
const std::string key = "sdmc:/roms/gba/Played.gba";
const std::string header =
    "# Quorvex library: key\tfav\tclock\tlast_played\tplays\tquick_exits\temulator\towned\t"
    "play_seconds\tfav_changed\towned_changed\tother_plays\tother_seconds\tother_last\t"
    "emulator_name\temulator_changed\tclock_changed\n";
// 7 plays and 2 hours of the game, and another game's favourite.
const std::string records = header +
                            "sdmc:/roms/gba/Other.gba\t1\t\t1600000000\t3\t0\t0\t0\t60\t1600000000"
                            "\t0\t0\t0\t0\t\t0\t0\n" +
                            "sdmc:/roms/gba/Played.gba\t0\t\t1600000000\t7\t0\t0\t0\t7200\t0\t0\t0"
                            "\t0\t0\t\t0\t0\n";

class UnsavedPlaysTest : public qxtest::HeldClockTest {
protected:
    std::string folder() const { return data() + "/config/quorvex"; }
    std::string file() const { return folder() + "/library.tsv"; }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(folder()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The ways a library.tsv that holds `records` can exist unreadable; each gives back a release
// that makes it read again.
struct UnreadableCase {
    const char* name;
    std::function<std::function<void()>(const std::string& file)> hold;
};

const UnreadableCase unreadableCases[] = {
    {"permissions lost, or held open by another program",
     [](const std::string& file) -> std::function<void()> {
         auto held = std::make_shared<qxtest::UnreadableFile>(file);
         EXPECT_TRUE(held->held());
         return [held] { held->release(); };
     }},
    {"a folder in its place",
     [](const std::string& file) -> std::function<void()> {
         std::filesystem::rename(file, file + ".away");
         std::filesystem::create_directories(file + "/inside");
         return [file] {
             std::filesystem::remove_all(file);
             std::filesystem::rename(file + ".away", file);
         };
     }},
};

TEST_F(UnsavedPlaysTest, AnUnreadableFileIsLeftAsItIsAndTheRunsPlaysAreAddedOnceItReads) {
    for (const UnreadableCase& c : unreadableCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder());
        qxtest::writeFile(file(), records);
        clock_ = now;
        std::function<void()> release = c.hold(file());

        // The session that launches the game counts it in memory; nothing is written over the
        // file or moved.
        Library launching;
        EXPECT_FALSE(launching.load());
        EXPECT_TRUE(launching.unreadable());
        launching.recordLaunch(key);
        EXPECT_EQ(launching.entries[key].plays, 1);
        EXPECT_EQ(launching.saveError, 0);

        // The next session of the run starts from those plays and books the game's time.
        clock_ += 600;
        Library next;
        next.unsaved = std::move(launching.unsaved);
        EXPECT_FALSE(next.load());
        bool quickExit = true;
        EXPECT_EQ(next.takeLastSession(systems_, quickExit), key);
        EXPECT_FALSE(quickExit);
        EXPECT_EQ(next.entries[key].plays, 1);
        EXPECT_EQ(next.entries[key].play_seconds, 600);
        EXPECT_FALSE(next.save());
        EXPECT_TRUE(next.unreadable());

        release();
        EXPECT_EQ(qxtest::readFile(file()), records);
        EXPECT_EQ(folderNames(), (std::vector<std::string>{"last-launch.txt", "library.tsv"}));

        // Readable again: the next save stores the plays on top of the file's records.
        ASSERT_TRUE(next.save());
        EXPECT_FALSE(next.unreadable());
        EXPECT_EQ(next.entries[key].plays, 8);
        EXPECT_EQ(next.entries[key].play_seconds, 7800);
        EXPECT_EQ(next.entries[key].last_played, now);
        EXPECT_EQ(folderNames(), std::vector<std::string>{"library.tsv"});
        // Saved once: neither a later save of this run nor the next start adds them again.
        ASSERT_TRUE(next.save());
        Library stored;
        ASSERT_TRUE(stored.load());
        EXPECT_EQ(stored.takeLastSession(systems_, quickExit), "");
        EXPECT_EQ(stored.entries, next.entries);
        EXPECT_EQ(stored.entries[key].plays, 8);
        EXPECT_EQ(stored.entries[key].play_seconds, 7800);
        EXPECT_TRUE(stored.entries["sdmc:/roms/gba/Other.gba"].fav);
        EXPECT_EQ(stored.entries["sdmc:/roms/gba/Other.gba"].plays, 3);
    }
}

// The choices made while the file can't be read are handed on like the plays and go on top of
// its records once it reads, each unless the file's own was changed later (on another device).
TEST_F(UnsavedPlaysTest, ChoicesHeldWhileTheFileCantBeReadGoOnTopUnlessTheFilesAreNewer) {
    qxtest::writeFile(file(), records);
    const std::string other = "sdmc:/roms/gba/Other.gba";
    std::function<void()> release = unreadableCases[1].hold(file());
    Library away;
    EXPECT_FALSE(away.load());
    for (const std::string& game : {key, other}) {
        library::LibraryEntry& entry = away.entries[game];
        entry.fav = game == key;
        entry.fav_changed = 1500000000;
        library::holdChoices(away.unsaved, game, entry);
    }
    EXPECT_FALSE(away.save());

    Library next;
    next.unsaved = std::move(away.unsaved);
    EXPECT_FALSE(next.load());
    EXPECT_TRUE(next.entries[key].fav);
    release();
    ASSERT_TRUE(next.save());
    Library stored;
    ASSERT_TRUE(stored.load());
    EXPECT_TRUE(stored.entries[key].fav);
    EXPECT_EQ(stored.entries[key].plays, 7);
    // The file's favourite of 1600000000 is later than the change held since 1500000000.
    EXPECT_TRUE(stored.entries[other].fav);
}

}  // namespace
