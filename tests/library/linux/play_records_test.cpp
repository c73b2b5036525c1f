/*
 * Checks how library::Library reads, writes and renames play records, using real files in a folder
 * of the test's own. A typical test writes a text to library.tsv or fills entries by hand, calls
 * load() or save(), and then compares the file's bytes or a second Library loaded from it. Damage
 * spans two calls: load() returns false but keeps the lines it could read, and the next save()
 * first moves the file aside. Two things outside Library steer the tests: a fixed clock, which
 * makes the names of files set aside predictable, and a rename() that can be told to fail.
 */
#include "library/play_records.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "library/unix_time.h"
#include "platform/data_folder_reach.h"
#include "tests/support/test_folders.h"

// Fault injection: while failNextRename is set, the process's rename() fails once with EIO.
// The executable's definition stands in front of the C library's for every caller.
namespace {
// The next rename() in the process uses the flag up, whoever calls it, so a test sets it right
// before the save() it is meant for. Left set, it would fail a rename in a later test.
std::atomic<bool> failNextRename{false};
}
extern "C" int rename(const char* source, const char* target) {
    // Reading and clearing in one step means that just one call fails, even with several threads,
    // and a second save() in the same test gets the real rename().
    if (failNextRename.exchange(false)) {
        errno = EIO;
        return -1;
    }
    using Rename = int (*)(const char*, const char*);
    // RTLD_NEXT finds the definition after this one in the search order. Calling rename() by name
    // here would call this function again without end.
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(source, target);
}

namespace {

using library::Library;
using library::LibraryEntry;

// The 17 column names as save() writes them, compared byte for byte below. The leading # makes
// load() pass the line over, so a changed name here breaks the save checks but not the reading of
// older files.
const std::string header =
    "# Quorvex library: key\tfav\tclock\tlast_played\tplays\tquick_exits\temulator\towned\t"
    "play_seconds\tfav_changed\towned_changed\tother_plays\tother_seconds\tother_last\t"
    "emulator_name\temulator_changed\tclock_changed\n";

class PlayRecordsTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        // The name of a damaged file set aside contains the time, so the tests can foretell it
        // only while the clock stands still.
        library::setUnixClockForTest([] { return 1700000000; });
    }
    void TearDown() override {
        // The clock is a setting of the whole process, so the fixed one is taken out here and
        // doesn't reach the next test.
        library::setUnixClockForTest({});
        FoldersTest::TearDown();
    }
    std::string folder() const { return data() + "/config/quorvex"; }
    std::string file() const { return folder() + "/library.tsv"; }
    void writeLibrary(const std::string& text) const { qxtest::writeFile(file(), text); }
    std::string readLibrary() const { return qxtest::readFile(file()); }
    // Files named library.tsv.damaged-* beside library.tsv.
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        // directory_iterator throws when the folder is missing, so call this only after
        // library.tsv has been written once.
        for (const auto& item : std::filesystem::directory_iterator(folder())) {
            const std::string name = item.path().filename().string();
            if (name.starts_with("library.tsv.damaged-")) names.push_back(name);
        }
        // The iterator's order is unspecified; sorting makes the list the same on each run.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Gives each number column its own value, so two columns swapped in save() or load() show up as a
// difference. With seed 100, last_played is 101, plays is 102 and so on up to clock_changed, 112.
LibraryEntry everyColumn(int32_t seed) {
    LibraryEntry e;
    e.fav = true;
    e.clock = "boost";
    e.last_played = seed + 1;
    e.plays = seed + 2;
    e.quick_exits = seed + 3;
    e.emulator = seed + 4;
    e.owned = true;
    e.play_seconds = seed + 5;
    e.fav_changed = seed + 6;
    e.owned_changed = seed + 7;
    e.other_plays = seed + 8;
    e.other_seconds = seed + 9;
    e.other_last = seed + 10;
    e.emulator_name = "retroarch:mgba";
    e.emulator_changed = seed + 11;
    e.clock_changed = seed + 12;
    return e;
}

TEST_F(PlayRecordsTest, SaveWritesTheHeaderAndEveryColumnAndLoadReadsThemBack) {
    Library written;
    written.entries["sdmc:/roms/gba/A.gba"] = everyColumn(100);
    // The second record takes the edge values: both ends of int32_t, a negative number and empty
    // texts, which must still leave their tabs in the line. Its plays of 2 is one of the fields
    // that keep it from being left out.
    LibraryEntry extremes = everyColumn(0);
    extremes.fav = false;
    extremes.clock = "";
    extremes.last_played = INT32_MIN;
    extremes.play_seconds = INT32_MAX;
    extremes.other_last = -1;
    extremes.emulator_name = "";
    written.entries["sdmc:/roms/gba/B.gba"] = extremes;
    ASSERT_TRUE(written.save());

    // Comparing the text as well as the loaded entries matters: if save() and load() mixed up the
    // same two columns, a round trip alone would still pass.
    EXPECT_EQ(readLibrary(),
              header +
                  "sdmc:/roms/gba/A.gba\t1\tboost\t101\t102\t103\t104\t1\t105\t106\t107\t108\t"
                  "109\t110\tretroarch:mgba\t111\t112\n"
                  "sdmc:/roms/gba/B.gba\t0\t\t-2147483648\t2\t3\t4\t1\t2147483647\t6\t7\t8\t9\t"
                  "-1\t\t11\t12\n");
    // A finished save leaves no temporary file beside the library.
    EXPECT_FALSE(qxtest::pathExists(file() + ".tmp"));

    Library read;
    // load() must replace what the Library held. If it merged, this entry would remain and the
    // comparison below would fail.
    read.entries["stale"].fav = true;
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.entries, written.entries);
}

TEST_F(PlayRecordsTest, OlderFieldGroupsAndLooseLinesReadAsTheFormatSays) {
    // The 16 fields after the key, with numbers rising from 10 to 21 so that each can be told from
    // its neighbours.
    const std::string all17 = "\t1\tmax\t10\t11\t12\t13\t1\t14\t15\t16\t17\t18\t19\tcore\t20\t21";
    // The keys k6 to k18 carry their line's field count, the key included. Fields after the
    // seventh come in groups: owned, then play_seconds, then five from fav_changed to other_last,
    // then the last three. A group that isn't complete is ignored, while the groups before it
    // still count.
    writeLibrary(
        "# any header\r\n"
        "\n"
        "\r\n"
        "k6\t1\tx\t1\t2\t3\n"  // too few fields: ignored
        "k7\t1\teco\t5\t6\t7\t8\r\n"
        "k8\t0\t\t5\t6\t7\t8\t1\n"
        "k9\t1 \t\t5\t6\t7\t8\t01\t900\n"
        "k13\t1\t\t5\t6\t7\t8\t1\t900\t1\t2\t3\t4\n"
        "k14\t1\t\t5\t6\t7\t8\t1\t900\t1\t2\t3\t4\t5\n"
        "k16\t1\t\t5\t6\t7\t8\t1\t900\t1\t2\t3\t4\t5\tname\t6\n"
        "k17" +
        all17 +
        "\r\n"
        "k18" +
        all17 +
        "\textra\tmore\n"
        "nums\t1\t\t  42abc\t+7\t-3\tx9\t1\t99999999999\t-99999999999\t0\t0\t0\t0\n"
        "dup\t1\tmax\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\tcore\t1\t1\n"
        "dup\t0\t\t2\t2\t2\t2\n");
    Library lib;
    // Neither short lines, blank lines nor \r\n line ends make a file damaged.
    ASSERT_TRUE(lib.load());

    // count() looks without inserting; operator[] would create the very entry that must be
    // missing.
    EXPECT_EQ(lib.entries.count("k6"), 0u);
    LibraryEntry k7;
    k7.fav = true, k7.clock = "eco", k7.last_played = 5, k7.plays = 6, k7.quick_exits = 7,
    k7.emulator = 8;
    EXPECT_EQ(lib.entries["k7"], k7);
    LibraryEntry k8 = k7;
    k8.fav = false, k8.clock = "", k8.owned = true;
    EXPECT_EQ(lib.entries["k8"], k8);
    // "1 " and "01" are not the exact text "1".
    LibraryEntry k9 = k8;
    k9.owned = false, k9.play_seconds = 900;
    EXPECT_EQ(lib.entries["k9"], k9);
    LibraryEntry k13 = k8;
    k13.fav = true, k13.play_seconds = 900;
    // Four of the five fields in the group from fav_changed on are there, so none is used: the 1,
    // 2, 3 and 4 of this line are dropped and the entry ends with play_seconds.
    EXPECT_EQ(lib.entries["k13"], k13);
    LibraryEntry k14 = k13;
    k14.fav_changed = 1, k14.owned_changed = 2, k14.other_plays = 3, k14.other_seconds = 4,
    k14.other_last = 5;
    EXPECT_EQ(lib.entries["k14"], k14);
    // The name and the 6 are two of the last three fields, so they are dropped and k16 reads like
    // k14.
    EXPECT_EQ(lib.entries["k16"], k14);
    LibraryEntry k17;
    k17.fav = true, k17.clock = "max", k17.last_played = 10, k17.plays = 11, k17.quick_exits = 12,
    k17.emulator = 13, k17.owned = true, k17.play_seconds = 14, k17.fav_changed = 15,
    k17.owned_changed = 16, k17.other_plays = 17, k17.other_seconds = 18, k17.other_last = 19,
    k17.emulator_name = "core", k17.emulator_changed = 20, k17.clock_changed = 21;
    EXPECT_EQ(lib.entries["k17"], k17);
    LibraryEntry k18 = k17;
    // Everything after the 17th field is kept as raw text, leading tab included, so that save()
    // can append it unchanged.
    k18.newer_columns = "\textra\tmore";
    EXPECT_EQ(lib.entries["k18"], k18);

    // Numbers are read leniently: leading blanks and a plus sign are accepted, reading stops at
    // the first other character (42abc gives 42), text without leading digits gives 0, and
    // 99999999999 is held at INT32_MAX.
    const LibraryEntry& nums = lib.entries["nums"];
    EXPECT_EQ(nums.last_played, 42);
    EXPECT_EQ(nums.plays, 7);
    EXPECT_EQ(nums.quick_exits, -3);
    EXPECT_EQ(nums.emulator, 0);
    EXPECT_EQ(nums.play_seconds, INT32_MAX);
    EXPECT_EQ(nums.fav_changed, INT32_MIN);

    // The later line replaces the whole entry, fields it doesn't reach included.
    LibraryEntry dup;
    // The first dup line set fav, clock, owned and the emulator's name. The second has seven
    // fields, so all of these must be back at their defaults instead of left over.
    dup.last_played = 2, dup.plays = 2, dup.quick_exits = 2, dup.emulator = 2;
    EXPECT_EQ(lib.entries["dup"], dup);
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(PlayRecordsTest, ANewerVersionsColumnsSurviveASaveInTheirOrder) {
    const std::string known = "\t1\tmax\t10\t11\t12\t13\t1\t14\t15\t16\t17\t18\t19\tcore\t20\t21";
    // A record with nothing in its known fields, which save() would leave out if it had no newer
    // columns.
    const std::string zeros = "\t0\t\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\t0\t0";
    // Cutting off the header's line end puts the two unknown names on the same line. They don't
    // come back: save() writes its own header, and only the columns of the records are carried
    // over.
    writeLibrary(header.substr(0, header.size() - 1) + "\tnext_one\tnext_two\n" +
                 // Empty columns among them and at the end count too.
                 "a" + known + "\tx\t\ty z\n" + "b" + known + "\t\n" +
                 // Only its newer columns keep this one.
                 "c" + zeros + "\tkept\n" + "d\t1\t\t5\t6\t7\t8\n" +
                 // A control byte among them is damage, not a column.
                 "e" + known + "\tstray\rbyte\n");
    Library lib;
    ASSERT_TRUE(lib.load());
    // Changing a known field must not disturb the unknown ones behind it.
    lib.entries["a"].plays = 50;
    lib.entries["d"].plays = 9;
    ASSERT_TRUE(lib.save());
    // What to look for: a has 50 plays and its newer columns untouched, b still ends in one empty
    // column, d has grown from 7 fields to 17, and e has lost the columns with the stray \r but
    // kept its known fields.
    EXPECT_EQ(readLibrary(),
              header + "a\t1\tmax\t10\t50\t12\t13\t1\t14\t15\t16\t17\t18\t19\tcore\t20\t21" +
                  "\tx\t\ty z\n" + "b" + known + "\t\n" + "c" + zeros + "\tkept\n" +
                  "d\t1\t\t5\t9\t7\t8\t0\t0\t0\t0\t0\t0\t0\t\t0\t0\n" + "e" + known + "\n");
    Library back;
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.entries, lib.entries);
}

TEST_F(PlayRecordsTest, EntriesThatKeepNothingAreLeftOutOnWrite) {
    using Set = void (*)(LibraryEntry&);
    // Each case sets one field on an empty entry and says whether that alone gets it written.
    // Details of plays, such as last_played or play_seconds, don't count without a play count, nor
    // does an emulator's name without its number or time of change. The emulator case uses -1
    // because the rule is "not zero", not "above zero".
    const std::pair<Set, bool> cases[] = {
        {[](LibraryEntry&) {}, false},
        {[](LibraryEntry& e) { e.last_played = 5; }, false},
        {[](LibraryEntry& e) { e.quick_exits = 5; }, false},
        {[](LibraryEntry& e) { e.play_seconds = 5; }, false},
        {[](LibraryEntry& e) { e.other_seconds = 5; }, false},
        {[](LibraryEntry& e) { e.other_last = 5; }, false},
        {[](LibraryEntry& e) { e.emulator_name = "x"; }, false},
        {[](LibraryEntry& e) { e.fav = true; }, true},
        {[](LibraryEntry& e) { e.owned = true; }, true},
        {[](LibraryEntry& e) { e.clock = "eco"; }, true},
        {[](LibraryEntry& e) { e.plays = 1; }, true},
        {[](LibraryEntry& e) { e.emulator = -1; }, true},
        {[](LibraryEntry& e) { e.fav_changed = 1; }, true},
        {[](LibraryEntry& e) { e.owned_changed = 1; }, true},
        {[](LibraryEntry& e) { e.other_plays = 1; }, true},
        {[](LibraryEntry& e) { e.emulator_changed = 1; }, true},
        {[](LibraryEntry& e) { e.clock_changed = 1; }, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Library lib;
        // operator[] creates the entry even for the first case, whose setter does nothing, so that
        // case tests a wholly default entry.
        cases[i].first(lib.entries["k"]);
        ASSERT_TRUE(lib.save());
        Library back;
        back.load();
        EXPECT_EQ(back.entries.count("k"), cases[i].second ? 1u : 0u) << "case " << i;
    }
}

TEST_F(PlayRecordsTest, KeysWithEveryPrintableByteSurviveAndUnstorableOnesInjectNothing) {
    std::string everyByte = "sdmc:/roms/x/";
    // Runs over an int because a char can't get past 0xFF and the loop would never end. Starting
    // at 0x20 leaves out tab and line ends, and the upper half gives bytes that aren't valid
    // UTF-8.
    for (int c = 0x20; c <= 0xFF; ++c) everyByte.push_back(static_cast<char>(c));
    const std::string keys[] = {
        everyByte,
        "sdmc:/roms/snes/\"Quoted\" \\back\\slash.sfc",
        "sdmc:/roms/snes/Pok\xC3\xA9mon \xE3\x83\x9D\xE3\x82\xB1.sfc",
        " sdmc:/roms/leading and trailing blanks ",
        "",
    };
    Library lib;
    // An entry without plays or another field worth keeping would be left out for that reason and
    // prove nothing about its key.
    for (const auto& key : keys) lib.entries[key].plays = 3;
    // Written as they are, a line feed would split the record in two and a tab would shift its
    // fields. Such a record is dropped whole, and the same goes for a tab in the emulator's name.
    // A key that starts with # would read back as a comment.
    lib.entries["sdmc:/roms/x/line\nfeed"].plays = 1;
    lib.entries["sdmc:/roms/x/tab\tin key"].plays = 1;
    lib.entries["sdmc:/roms/x/text"].emulator_name = "a\tb";
    lib.entries["sdmc:/roms/x/text"].plays = 1;
    lib.entries["#comment-like"].plays = 1;
    ASSERT_TRUE(lib.save());

    Library back;
    ASSERT_TRUE(back.load());
    // The exact count shows that no half of a split line became a record of its own. It has to
    // come before the loop, where operator[] would add a missing key.
    ASSERT_EQ(back.entries.size(), std::size(keys));
    for (const auto& key : keys) EXPECT_EQ(back.entries[key].plays, 3) << key;
}

TEST_F(PlayRecordsTest, RenameKeyMovesEveryFieldAndDoesNotSave) {
    EXPECT_EQ(library::gameKey("sdmc:/roms/gba", "sub/Game (USA).gba"),
              "sdmc:/roms/gba/sub/Game (USA).gba");
    Library lib;
    lib.entries["old"] = everyColumn(1);
    // The values are plays, seconds, lastPlayed and quickExits, in that order.
    lib.unsaved.games["old"] = {2, 60, 2, 4};
    lib.renameKey("old", "new");
    EXPECT_EQ(lib.entries.count("old"), 0u);
    EXPECT_EQ(lib.entries["new"], everyColumn(1));
    EXPECT_EQ(lib.unsaved.games.count("old"), 0u);
    EXPECT_EQ(lib.unsaved.games["new"].seconds, 60);
    // Old and new name are the same here. Handled as a merge, this would double the counts or
    // remove the record.
    lib.renameKey("new", "new");
    // An unknown old name must not create an empty record under the new one.
    lib.renameKey("missing", "other");
    EXPECT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries["new"], everyColumn(1));
    // The rename happens in memory alone; the file appears with the next save().
    EXPECT_FALSE(qxtest::pathExists(file()));
}

TEST_F(PlayRecordsTest, RenameKeyOntoARecordKeepsBoth) {
    // Plays counted under the new name while the old record couldn't follow its file: both
    // records' counts, the later launch, and of each choice the one made later.
    Library lib;
    // With seed 1 the old record has 3 plays, 6 seconds, its last launch at 2, 4 quick exits and
    // emulator 5 chosen at 12. The record already under the new name is later in both launch
    // (5000) and emulator choice (6000).
    lib.entries["old"] = everyColumn(1);
    lib.unsaved.games["old"] = {2, 60, 2, 4};
    LibraryEntry& there = lib.entries["new"];
    there.plays = 1;
    there.play_seconds = 300;
    there.last_played = 5000;
    there.quick_exits = 0;
    there.emulator = 2;
    there.emulator_changed = 6000;
    lib.unsaved.games["new"] = {1, 300, 5000, 0};
    lib.renameKey("old", "new");

    // Starts from the old record because the new one never changed its favourite, owned or clock
    // settings: their times there are 0, so the old choices are the later ones.
    LibraryEntry expected = everyColumn(1);
    expected.plays = 3 + 1;
    expected.play_seconds = 6 + 300;
    expected.last_played = 5000;
    // Quick exits aren't added up as plays are. They go with the later launch, so the 0 of the
    // launch at 5000 wins over the old 4.
    expected.quick_exits = 0;
    expected.emulator = 2;
    // Number and name are one choice: the name retroarch:mgba must not stay beside emulator 2.
    expected.emulator_name = "";
    expected.emulator_changed = 6000;
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries["new"], expected);
    // Plays not yet saved merge by the same rules: 2 + 1 plays, 60 + 300 seconds, and launch time
    // and quick exits from the later launch.
    const library::UnsavedPlay play = lib.unsaved.games["new"];
    EXPECT_EQ(play.plays, 3);
    EXPECT_EQ(play.seconds, 360);
    EXPECT_EQ(play.lastPlayed, 5000);
    EXPECT_EQ(play.quickExits, 0);
}

TEST_F(PlayRecordsTest, SoundFilesAreNeverSetAside) {
    const std::string line = "sdmc:/roms/a.gba\t1\t\t0\t0\t0\t0\n";
    // An empty file, a header alone, \r\n line ends, a missing header and a line with too few
    // fields are all sound. What these texts share is that none stops in the middle of a line.
    const std::string cases[] = {
        "",
        header,
        header + line,
        header + "sdmc:/roms/a.gba\t1\t\t0\t0\t0\t0\r\n",
        line + "short\tline\n" + "\n",
    };
    for (const auto& text : cases) {
        writeLibrary(text);
        Library lib;
        EXPECT_TRUE(lib.load()) << text;
        // Setting aside happens in save(), so load() alone wouldn't show a file wrongly taken for
        // damaged.
        lib.entries["sdmc:/roms/b.gba"].fav = true;
        EXPECT_TRUE(lib.save());
        EXPECT_TRUE(asideFiles().empty()) << text;
    }
    std::filesystem::remove(file());
    // Another run, which never found the file.
    platform::forgetFilesFoundForTest();
    Library missing;
    // A missing file is an empty library, not a damaged one.
    EXPECT_TRUE(missing.load());
    EXPECT_TRUE(missing.entries.empty());
}

TEST_F(PlayRecordsTest, ADamagedFileIsKeptAsideBeforeItIsSavedOver) {
    const std::string first = "sdmc:/roms/a.gba\t1\t\t0\t4\t0\t0\t0\t100\n";
    // Two signs of damage: a last line without its line end, and zero bytes. The second case does
    // end in a line feed, so the zero bytes alone must be enough.
    const std::string cases[] = {
        header + first + "sdmc:/roms/b.gba\t1\t\t0\t4\t0",  // cut inside the last line
        header + first + std::string(512, '\0') + "\n",     // blocks never written
        header + first + "sdmc:/roms/c.gba\t0\t\t0\t2\t0\t0\t0\t100\n" + std::string(3, '\0'),
    };
    char stamp[32];
    const time_t now = 1700000000;
    struct tm local {};
    // The stamp in the name is local time, so the expected one is worked out with the machine's
    // own time zone.
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("library.tsv.damaged-") + stamp;

    // The rounds share one folder and a clock that stands still, so from the second on the plain
    // name is taken.
    for (size_t i = 0; i < std::size(cases); ++i) {
        writeLibrary(cases[i]);
        Library lib;
        EXPECT_FALSE(lib.load()) << i;
        // The intact record before the damage is still read, although load() returned false.
        EXPECT_EQ(lib.entries["sdmc:/roms/a.gba"].play_seconds, 100) << i;
        lib.entries["sdmc:/roms/new.gba"].plays = 1;
        ASSERT_TRUE(lib.save()) << i;

        // The first file gets the plain name, the next ones -2 and -3.
        const std::string aside = i == 0 ? base : base + "-" + std::to_string(i + 1);
        ASSERT_EQ(asideFiles().size(), i + 1);
        // The file kept aside must hold the damaged bytes unchanged, not a copy made from what
        // load() understood.
        EXPECT_EQ(qxtest::readFile(folder() + "/" + aside), cases[i]) << i;
        Library back;
        EXPECT_TRUE(back.load());
        EXPECT_EQ(back.entries.size(), lib.entries.size()) << i;
        EXPECT_EQ(back.entries["sdmc:/roms/a.gba"].play_seconds, 100) << i;

        // Once kept, the next save replaces the new file as usual.
        ASSERT_TRUE(lib.save());
        EXPECT_EQ(asideFiles().size(), i + 1);
    }
}

// The checked-in files of tests/library/data/library, which the fuzzing starts from too.
TEST_F(PlayRecordsTest, WellFormedDamagedAndHostileFilesReadAsTheFormatSays) {
    writeLibrary(qxtest::fixture("library/data/library/well-formed.tsv"));
    Library good;
    EXPECT_TRUE(good.load());
    // Checked before the lookups below, since operator[] would add a missing key and raise the
    // count.
    ASSERT_EQ(good.entries.size(), 4u);
    const LibraryEntry& wars = good.entries["sdmc:/roms/gba/Advance Wars (USA).gba"];
    EXPECT_TRUE(wars.fav && wars.owned);
    EXPECT_EQ(wars.plays, 12);
    EXPECT_EQ(wars.play_seconds, 36000);
    EXPECT_EQ(wars.other_seconds, 600);
    EXPECT_EQ(wars.emulator_name, "mgba_libretro.so");
    EXPECT_EQ(good.entries["sdmc:/roms/snes/Super Metroid (Japan, USA).sfc"].clock, "turbo");
    // The oldest form, seven fields.
    const LibraryEntry& tetris = good.entries["sdmc:/roms/gb/Tetris (World).gb"];
    EXPECT_TRUE(tetris.fav);
    EXPECT_EQ(tetris.plays, 5);
    // The seven-field form ends before play_seconds, which therefore keeps its default.
    EXPECT_EQ(tetris.play_seconds, 0);

    // Cut inside its last line: what stands before the cut is read, and the file is not
    // trusted to be saved over.
    writeLibrary(qxtest::fixture("library/data/library/damaged.tsv"));
    Library cut;
    EXPECT_FALSE(cut.load());
    EXPECT_EQ(cut.entries.size(), 4u);
    EXPECT_EQ(cut.entries.count("sdmc:/roms/gba/Golden Sun (USA).gba"), 0u);
    ASSERT_TRUE(cut.save());
    EXPECT_EQ(asideFiles().size(), 1u);

    // Numbers past 32 bits are held at the nearest end; lines too short are passed over and
    // fields past the last known one ignored.
    writeLibrary(qxtest::fixture("library/data/library/hostile.tsv"));
    Library odd;
    // Odd values and overlong lines are no damage: the file's lines are complete, so it may be
    // saved over.
    EXPECT_TRUE(odd.load());
    EXPECT_EQ(odd.entries.count("sdmc:/roms/gba/Short.gba"), 0u);
    EXPECT_EQ(odd.entries.count("# sdmc:/roms/gba/Commented.gba"), 0u);
    const LibraryEntry& wide = odd.entries["sdmc:/roms/gba/Wide.gba"];
    EXPECT_EQ(wide.play_seconds, 3);
    EXPECT_EQ(wide.emulator_name, "x");
    // A key is plain text to load(). The dots in it are neither resolved nor a reason to drop the
    // record.
    const LibraryEntry& climb = odd.entries["sdmc:/roms/../../etc/passwd"];
    EXPECT_TRUE(climb.fav);
    EXPECT_EQ(climb.last_played, INT32_MAX);
    EXPECT_EQ(climb.plays, -5);
    EXPECT_EQ(climb.quick_exits, INT32_MAX);
    EXPECT_EQ(climb.play_seconds, INT32_MIN);
}

TEST_F(PlayRecordsTest, ADamagedFileThatCantBeKeptAsideIsNotSavedOver) {
    const std::string cut = header + "k\t1\t\t0\t0\t0";
    writeLibrary(cut);
    Library lib;
    EXPECT_FALSE(lib.load());
    lib.entries["k"].fav = true;
    // One failed rename must be enough to stop the whole save. Going on would replace the single
    // copy of the damaged file.
    failNextRename = true;
    EXPECT_FALSE(lib.save());
    EXPECT_EQ(readLibrary(), cut);
    EXPECT_FALSE(qxtest::pathExists(file() + ".tmp"));
    // The injected failure is used up. The Library still knows that the file was damaged, so this
    // second try sets it aside before writing.
    EXPECT_TRUE(lib.save());
    EXPECT_EQ(asideFiles().size(), 1u);
}

TEST_F(PlayRecordsTest, AFailedRenameKeepsTheOldFile) {
    const std::string old = header + "sdmc:/roms/a.gba\t1\t\t0\t4\t0\t0\t0\t100\n";
    writeLibrary(old);
    Library lib;
    ASSERT_TRUE(lib.load());
    // The new content differs from the old in its only record, so a file replaced in spite of the
    // error couldn't pass for the old one.
    lib.entries.clear();
    lib.entries["sdmc:/roms/other.gba"].fav = true;
    // This file is sound and nothing is set aside, so the failure hits the rename that puts the
    // new file in place.
    failNextRename = true;
    EXPECT_FALSE(lib.save());
    EXPECT_EQ(readLibrary(), old);
    EXPECT_FALSE(qxtest::pathExists(file() + ".tmp"));
}

TEST_F(PlayRecordsTest, AShortWriteKeepsTheOldFile) {
    const std::string old = header + "sdmc:/roms/a.gba\t1\t\t0\t4\t0\t0\t0\t100\n";
    writeLibrary(old);
    // A full disk, played by a file size limit in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which ends a process by default. Ignored, it lets
        // the write fail with an error that save() has to notice.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Library lib;
        // Each line takes at least 43 bytes, so 1000 entries come to ten times the 4096 allowed.
        for (int i = 0; i < 1000; ++i) lib.entries["sdmc:/roms/" + std::to_string(i)].plays = 1;
        // Exit code 0 means that save() failed as it should. _exit() skips the exit handlers and
        // buffers inherited from the test program, which belong to the parent.
        _exit(lib.save() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this must hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readLibrary(), old);
    EXPECT_FALSE(qxtest::pathExists(file() + ".tmp"));
}

TEST_F(PlayRecordsTest, FiftyThousandEntriesSurviveARoundTrip) {
    Library lib;
    for (int i = 0; i < 50000; ++i) {
        LibraryEntry e = everyColumn(i * 13);
        // The divisors 2, 3, 5 and 7 mix set and empty fields in many combinations. plays is at
        // least 2 throughout, so no entry is left out on write.
        e.fav = i % 2 == 0;
        e.owned = i % 3 == 0;
        e.clock = i % 5 == 0 ? "eco" : "";
        e.emulator_name = i % 7 == 0 ? "" : "core" + std::to_string(i);
        lib.entries["sdmc:/roms/sys" + std::to_string(i % 20) + "/Game \"" + std::to_string(i) +
                    "\" (\xC3\x89).bin"] = e;
    }
    ASSERT_TRUE(lib.save());
    Library back;
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.entries.size(), 50000u);
    // EXPECT_EQ would print both maps on a failure, 50000 entries each.
    EXPECT_TRUE(back.entries == lib.entries);
}

}  // namespace
