/*
 * Checks the recent, favourite and owned lists built from play records, and the title search
 * across systems. The fixture writes library.tsv and reads it back with the real loader, so the
 * tests cover the path from file columns to sorted lists. Games and records meet only through the
 * ROM path, which the helpers and the record keys must spell alike.
 */
#include "library/collection_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_folders.h"

namespace {

using library::Game;
using library::System;

const std::string kHeader =
    "# Quorvex library: key\tfav\tclock\tlast_played\tplays\tquick_exits\temulator\towned\t"
    "play_seconds\tfav_changed\towned_changed\tother_plays\tother_seconds\tother_last\t"
    "emulator_name\temulator_changed\tclock_changed\n";

// One library.tsv line: fav, last_played, owned and other_last set, the rest 0.
std::string record(const std::string& key, bool fav, int lastPlayed, bool owned, int otherLast) {
    // Seventeen fields in the order of kHeader. The clock and emulator_name fields are empty and
    // plays is 1, so even a record with last_played 0 counts one play.
    return key + "\t" + (fav ? "1" : "0") + "\t\t" + std::to_string(lastPlayed) + "\t1\t0\t0\t" +
           (owned ? "1" : "0") + "\t0\t0\t0\t0\t0\t" + std::to_string(otherLast) + "\t\t0\t0\n";
}

// Each file is the title plus ".gba" below sdmc:/roms/<name>, so "Beta" in system "a" needs the
// record key sdmc:/roms/a/Beta.gba. The index has to be the system's position in the vector, as
// the search test reads it back from the games found.
System system(const std::string& name, const std::vector<std::string>& titles, int index) {
    System made;
    made.name = name;
    made.romFolder = "sdmc:/roms/" + name;
    for (const std::string& title : titles)
        made.games.push_back(Game{title + ".gba", title, index});
    return made;
}

std::vector<std::string> titles(const System& collection) {
    std::vector<std::string> out;
    for (const Game& game : collection.games) out.push_back(game.title);
    return out;
}

class CollectionListsTest : public qxtest::FoldersTest {
protected:
    // The play records as library.tsv holds them, read back by the real loader.
    library::Library load(const std::string& lines) const {
        qxtest::writeFile(data() + "/config/quorvex/library.tsv", kHeader + lines);
        library::Library records;
        EXPECT_TRUE(records.load());
        return records;
    }
    // Output lists for fillRecordCollections; every test gets a new fixture, so they start empty.
    System recent, favourites, owned;
};

TEST_F(CollectionListsTest, RecentlyPlayedKeepsTheFifteenLatestOfEitherDevice) {
    std::vector<std::string> names;
    std::string lines;
    for (int i = 0; i < 20; ++i) {
        names.push_back("g" + std::to_string(100 + i));
        // Game i played at 1000 + 10 i; g107 only on another device, at the newest time.
        lines += i == 7 ? record("sdmc:/roms/a/g107.gba", false, 0, false, 5000)
                        : record("sdmc:/roms/a/" + names.back() + ".gba", false, 1000 + 10 * i,
                                 false, 0);
    }
    const std::vector<System> systems{system("a", names, 0)};
    library::fillRecordCollections(systems, load(lines), recent, favourites, owned);
    // g107 leads with 5000 from the other device. Then come g119 (1190) down to g105 (1050)
    // without g107, which makes 14 more; g104 (1040) would be the sixteenth and drops out.
    const std::vector<std::string> expected{"g107", "g119", "g118", "g117", "g116",
                                            "g115", "g114", "g113", "g112", "g111",
                                            "g110", "g109", "g108", "g106", "g105"};
    EXPECT_EQ(titles(recent), expected);
}

TEST_F(CollectionListsTest, MarksByTitleAndOnlyForScannedGamesOfSystems) {
    std::vector<System> systems{system("a", {"Beta", "alpha", "unplayed"}, 0),
                                system("b", {"Alpha 2", "Mine"}, 1), system("c", {"Collected"}, 2)};
    systems[2].isCollection = true;
    // Collected is marked in every way but sits in a collection, and Gone has a record but no
    // scanned game, so neither may reach a list.
    const library::Library records = load(record("sdmc:/roms/a/Beta.gba", true, 0, false, 0) +
                                          record("sdmc:/roms/a/alpha.gba", true, 0, true, 0) +
                                          record("sdmc:/roms/b/Alpha 2.gba", true, 0, false, 0) +
                                          record("sdmc:/roms/b/Mine.gba", false, 0, true, 0) +
                                          record("sdmc:/roms/c/Collected.gba", true, 50, true, 0) +
                                          record("sdmc:/roms/a/Gone.gba", true, 90, true, 0));
    recent.games.push_back(Game{"old.gba", "old", 0});
    library::fillRecordCollections(systems, records, recent, favourites, owned);
    // The order ignores case and mixes the systems; plain byte order would put "alpha" last.
    EXPECT_EQ(titles(favourites), (std::vector<std::string>{"alpha", "Alpha 2", "Beta"}));
    EXPECT_EQ(titles(owned), (std::vector<std::string>{"alpha", "Mine"}));
    // Favourites that were never played are not recent; the old list is replaced.
    EXPECT_TRUE(recent.games.empty());
    // The game "unplayed" has no record, so a look-up that inserts missing keys would raise the
    // count to seven.
    EXPECT_EQ(records.entries.size(), 6u) << "the look-ups must not add records";
}

TEST(GamesMatchingTest, PartOfANameAcrossSystemsSortedByTitle) {
    const std::vector<System> systems{system("a", {"Super Zelda", "Mario"}, 0),
                                      system("b", {"zelda Tales", "Metroid"}, 1)};
    // The match ignores case and may start anywhere in the title: in the middle of "Super Zelda",
    // at the start of "zelda Tales".
    const std::vector<Game> found = library::gamesMatching(systems, "ZEL");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].title, "Super Zelda");
    EXPECT_EQ(found[0].system, 0);
    EXPECT_EQ(found[1].title, "zelda Tales");
    EXPECT_EQ(found[1].file, "zelda Tales.gba");
    EXPECT_EQ(found[1].system, 1);
    EXPECT_TRUE(library::gamesMatching(systems, "kirby").empty());
}

}  // namespace
