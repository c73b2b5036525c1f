// library.tsv read again once its data folder is back: another device may have written it
// meanwhile. Its records are what counts, with only this run's changes on top: the plays that no
// save holds added to the file's counts, and the choices the user made since the last read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "platform/path_mapping.h"
#include "tests/library/held_clock_test.h"
#include "tests/support/test_folders.h"

namespace {

using library::Library;
using library::LibraryEntry;

const int32_t start = qxtest::kHeldClockStart;
const std::string played = "sdmc:/roms/gba/Played.gba";
const std::string other = "sdmc:/roms/gba/Other.gba";
const std::string fresh = "sdmc:/roms/gba/Fresh.gba";
const std::string gone = "sdmc:/roms/gba/Gone.gba";
const std::string header =
    "# Quorvex library: key\tfav\tclock\tlast_played\tplays\tquick_exits\temulator\towned\t"
    "play_seconds\tfav_changed\towned_changed\tother_plays\tother_seconds\tother_last\t"
    "emulator_name\temulator_changed\tclock_changed\n";

// A line of library.tsv: the key, fav, plays, play_seconds and fav_changed; the rest empty.
std::string line(const std::string& key, bool fav, int plays, int seconds, int favChanged) {
    return key + "\t" + (fav ? "1" : "0") + "\t\t1600000000\t" + std::to_string(plays) +
           "\t0\t0\t0\t" + std::to_string(seconds) + "\t" + std::to_string(favChanged) +
           "\t0\t0\t0\t0\t\t0\t0\n";
}

// What this run read first, what it did, what the file holds when it is read again, and what
// the records are then.
struct ReadAgainCase {
    const char* name;
    std::string first;
    std::function<void(Library&)> changes;
    std::string meanwhile;
    std::function<void(const Library&)> expect;
};

// One launch of `key` and its 60 seconds, which no save holds.
void playedOnce(Library& library, const std::string& key) {
    LibraryEntry& entry = library.entries[key];
    entry.plays += 1;
    entry.play_seconds += 60;
    entry.last_played = start + 10;
    library::UnsavedPlay& play = library.unsaved.games[key];
    play.plays += 1;
    play.seconds += 60;
}

void favourite(Library& library, const std::string& key, bool fav, int32_t at) {
    LibraryEntry& entry = library.entries[key];
    entry.fav = fav;
    entry.fav_changed = at;
}

const ReadAgainCase readAgainCases[] = {
    {"another device's plays and a game new to the file, with this run's play added",
     header + line(played, false, 3, 100, 0), [](Library& library) { playedOnce(library, played); },
     header + line(other, false, 4, 400, 0) + line(played, false, 10, 1000, 0),
     [](const Library& library) {
         EXPECT_EQ(library.entries.at(played).plays, 11);
         EXPECT_EQ(library.entries.at(played).play_seconds, 1060);
         EXPECT_EQ(library.entries.at(other).plays, 4);
         EXPECT_EQ(library.entries.at(other).play_seconds, 400);
     }},
    {"a favourite set by this run, on a record another device played meanwhile",
     header + line(played, false, 3, 100, 0),
     [](Library& library) { favourite(library, played, true, start + 20); },
     header + line(played, false, 10, 1000, 0),
     [](const Library& library) {
         EXPECT_TRUE(library.entries.at(played).fav);
         EXPECT_EQ(library.entries.at(played).fav_changed, start + 20);
         EXPECT_EQ(library.entries.at(played).plays, 10);
     }},
    {"a favourite that another device took off later than this run set it",
     header + line(played, false, 3, 100, 0),
     [](Library& library) { favourite(library, played, true, start + 20); },
     header + line(played, false, 3, 100, start + 30),
     [](const Library& library) {
         EXPECT_FALSE(library.entries.at(played).fav);
         EXPECT_EQ(library.entries.at(played).fav_changed, start + 30);
     }},
    {"a favourite this run saved and took off again within the same second",
     header + line(played, false, 3, 100, 0),
     [](Library& library) { favourite(library, played, false, start + 20); },
     header + line(played, true, 3, 100, start + 20),
     [](const Library& library) { EXPECT_FALSE(library.entries.at(played).fav); }},
    {"a game this run gave its first record, which the file doesn't know",
     header + line(played, false, 3, 100, 0),
     [](Library& library) {
         favourite(library, fresh, true, start + 20);
         playedOnce(library, fresh);
     },
     header + line(played, false, 10, 1000, 0),
     [](const Library& library) {
         EXPECT_TRUE(library.entries.at(fresh).fav);
         EXPECT_EQ(library.entries.at(fresh).plays, 1);
         EXPECT_EQ(library.entries.at(fresh).play_seconds, 60);
     }},
    {"a choice the first read brought, which the file has dropped meanwhile",
     header + line(gone, true, 2, 50, start - 100) + line(played, false, 3, 100, 0),
     [](Library&) {}, header + line(played, false, 3, 100, 0),
     [](const Library& library) {
         const auto entry = library.entries.find(gone);
         EXPECT_TRUE(entry == library.entries.end() || entry->second == LibraryEntry{});
     }},
};

class RecordsReadAgainTest : public qxtest::HeldClockTest {
protected:
    std::string file() const { return platform::mapPath(platform::kLibraryFile); }
};

// Read again in place (the data folder's return) and by a new load (the booking of the game that
// waited for it): the same records, and the save writes them.
TEST_F(RecordsReadAgainTest, TheFilesRecordsCountWithThisRunsChangesOnTop) {
    for (const bool byLoad : {false, true}) {
        for (const ReadAgainCase& c : readAgainCases) {
            SCOPED_TRACE(std::string(c.name) + (byLoad ? ", by a load" : ", read in place"));
            clock_ = start;
            qxtest::writeFile(file(), c.first);
            Library library;
            ASSERT_TRUE(library.load());
            clock_ = start + 20;
            c.changes(library);
            qxtest::writeFile(file(), c.meanwhile);
            clock_ = start + 40;
            ASSERT_TRUE(byLoad ? library.load() : library.readFileAgain());
            c.expect(library);
            ASSERT_TRUE(library.save());
            Library stored;
            ASSERT_TRUE(stored.load());
            c.expect(stored);
        }
    }
}

}  // namespace
