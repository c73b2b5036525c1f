/*
 * Writes DAT files and game files to disk, runs the name check over them and compares the proposed
 * renames, the counters and the status texts with literal values. A file is matched to a DAT entry
 * by its content, or by its size when it is large, and the entry's name then becomes the proposal.
 * Most tests go through the fixture's check(); those about threading use start(), join() and
 * cancel directly. There onFileStart is the point where a test holds or cancels the check at a
 * known file, so it has to be set before start().
 */
#include "tools/name_fixer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/path_mapping.h"
#include "tests/support/child_process.h"
#include "tests/support/name_fixer_fixture.h"

using namespace tools;

namespace {

using qxtest::datRom;

class NameCheckTest : public qxtest::NameFixerTest {
protected:
    // A file of `bytes` bytes that takes no disk space: the large-file rules read no data.
    void writeSparse(const std::string& name, off_t bytes) const {
        // truncate() needs an existing file, so an empty one is made first and then extended. The
        // added range reads as zeros.
        writeGame(name, "");
        // ASSERT_EQ returns from this helper alone: after a failure the test is marked as failed,
        // but its body goes on with an empty file.
        ASSERT_EQ(truncate(local(name).c_str(), bytes), 0);
    }
};

// Eleven things lie in the folder and three proposals come out. The others drop out for a reason
// each: extension, hidden name, no entry with that content, no content at all, or a name that is
// already right.
TEST_F(NameCheckTest, ProposesDatNamesForMatchingCandidatesOnly) {
    // Names are written as XML text, so `&amp;` has to come back as `&` in the proposal for
    // tom.sfc. The entry Empty.sfc has the same content as the empty.sfc below, yet no rename is
    // expected: zero bytes identify no game.
    writeDat(datRom("Super Mario World (USA).sfc", "mario bytes") +
             datRom("Game (USA).sfc", "game bytes") + datRom("Zelda (USA).sfc", "zelda bytes") +
             datRom("Hidden (USA).sfc", "hidden bytes") + datRom("Disc (USA).bin", "disc bytes") +
             datRom("Other (USA).smc", "other bytes") + datRom("Tom &amp; Jerry.sfc", "tom") +
             datRom("Empty.sfc", ""));
    writeGame("mario.sfc", "mario bytes");
    writeGame("Game (USA).SFC", "game bytes");  // only the extension's case differs
    writeGame("zelda.SFC", "zelda bytes");
    writeGame("tom.sfc", "tom");
    writeGame("unknown.sfc", "not in the dat");
    writeGame("empty.sfc", "");
    writeGame(".hidden.sfc", "hidden bytes");
    writeGame("noextension", "mario bytes");
    writeGame("disc.bin", "disc bytes");    // a skipped extension, though the system lists it
    writeGame("other.smc", "other bytes");  // not in this system's list below
    std::filesystem::create_directories(local("folder.sfc"));

    tools::NameFixer fixer;
    std::vector<tools::FixRename> results = check({snes({"sfc", "bin"})}, fixer);
    // The order of a directory listing isn't specified, so the results are sorted before they are
    // compared as a whole list.
    std::sort(results.begin(), results.end(),
              [](const FixRename& a, const FixRename& b) { return a.from < b.from; });
    // zelda.SFC shows that the extension is proposed in lower case. By that rule Game (USA).SFC
    // would change in nothing but the case of its extension, and that alone makes no proposal.
    const std::vector<tools::FixRename> expected = {
        {folder, "mario.sfc", "Super Mario World (USA).sfc", false},
        {folder, "tom.sfc", "Tom & Jerry.sfc", false},
        {folder, "zelda.SFC", "Zelda (USA).sfc", false},
    };
    EXPECT_EQ(results, expected);
    EXPECT_EQ(fixer.datsFound, 1);
    // mario, Game, zelda, tom, unknown, empty and the folder named like a game.
    EXPECT_EQ(fixer.total, 7);
    // Files without a proposal count as checked too, so the counter reaches the total although
    // three of the seven are renamed.
    EXPECT_EQ(fixer.checked, 7);
}

// A dot in a DAT name doesn't have to start an extension. "Dr. Mario (USA)" and "Tetris v1.1" stay
// whole and get .sfc appended, while .SFC, .rom and .smc are cut off and replaced by the file's
// own .sfc. "Mr.Do! (USA).sfc" loses just the part after its last dot.
TEST_F(NameCheckTest, OnlyARealExtensionOfTheDatNameIsReplaced) {
    writeDat(datRom("Dr. Mario (USA)", "mario") + datRom("Tetris v1.1", "tetris") +
             datRom("Zelda (USA).SFC", "zelda") + datRom("Pinball.rom", "pinball") +
             datRom("Mr.Do! (USA).sfc", "mrdo") + datRom("St. Elmo's Fire.smc", "elmo"));
    // The content of each file is its own stem, which ties it to the DAT entry written with the
    // same text.
    for (const char* game : {"mario", "tetris", "zelda", "pinball", "mrdo", "elmo"})
        writeGame(std::string(game) + ".sfc", game);
    std::vector<FixRename> results = check({snes()});
    std::sort(results.begin(), results.end(),
              [](const FixRename& a, const FixRename& b) { return a.from < b.from; });
    const std::vector<FixRename> expected = {
        {folder, "elmo.sfc", "St. Elmo's Fire.sfc", false},
        {folder, "mario.sfc", "Dr. Mario (USA).sfc", false},
        {folder, "mrdo.sfc", "Mr.Do! (USA).sfc", false},
        {folder, "pinball.sfc", "Pinball.sfc", false},
        {folder, "tetris.sfc", "Tetris v1.1.sfc", false},
        {folder, "zelda.sfc", "Zelda (USA).sfc", false},
    };
    EXPECT_EQ(results, expected);
    // The second argument lists extensions that count as real: scummvm is cut when it is listed
    // and kept when it isn't. A suffix can also go without being listed, as .v2 does with an empty
    // list.
    EXPECT_EQ(datNameStem("Game.scummvm", {"scummvm"}), "Game");
    EXPECT_EQ(datNameStem("Game.scummvm", {"sfc"}), "Game.scummvm");
    EXPECT_EQ(datNameStem("Disc 1.v2", {}), "Disc 1");
    EXPECT_EQ(datNameStem("No dot", {}), "No dot");
}

// The first entry that is a file decides. In foldered.zip the directory entry inner/ is passed
// over and m.sfc matches. In unknownfirst.zip the second entry would match, but the first is
// unknown, so there is no proposal. The new name keeps .zip, whatever the extension in the DAT.
TEST_F(NameCheckTest, ZipsMatchByTheirFirstFileEntry) {
    writeDat(datRom("Mario (USA).sfc", "mario bytes") + datRom("Later (USA).sfc", "later"));
    // An entry whose name ends in a slash is written through ZipInfo with no data, which makes it
    // a directory entry as archivers store it.
    const char* const script = R"(
import sys, zipfile
def make(path, entries):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, content in entries:
            if name.endswith('/'):
                z.writestr(zipfile.ZipInfo(name), b'')
            else:
                z.writestr(name, content)
folder = sys.argv[1]
make(folder + '/foldered.zip', [('inner/', b''), ('inner/m.sfc', b'mario bytes')])
make(folder + '/unknownfirst.zip', [('x.sfc', b'unknown'), ('later.sfc', b'later')])
)";
    // No loose game is written in this test, and Python's ZipFile doesn't create the folder it
    // writes into.
    std::filesystem::create_directories(local(""));
    const qxtest::ChildResult made =
        qxtest::runChild({"/usr/bin/python3", "-c", script, data() + "/roms/snes"});
    // Stops here with the script's output if Python failed; otherwise the comparison below would
    // merely report a proposal too few.
    ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
    const std::vector<tools::FixRename> expected = {
        {folder, "foldered.zip", "Mario (USA).zip", false}};
    EXPECT_EQ(check({snes()}), expected);
}

// Above the limit the size alone decides, and the last field of the expected renames is true to
// mark such a match. Two entries share the size 104857601, so twin.iso can't be told apart and
// gets no proposal.
TEST_F(NameCheckTest, FilesAbove64MiBMatchByAUniqueSize) {
    const off_t hundredMiB = 104857600;
    const off_t threeGiB = 3221225472;  // beyond 32 bits of size: must not wrap
    const off_t limit = 67108864;
    // The size of Wrapped.iso is what 3221225472 turns into in a signed 32-bit number: 3221225472
    // - 4294967296 = -1073741824. If sizes were cut to 32 bits, huge.iso would fit that entry as
    // well.
    writeDat(
        "<rom name=\"Big (USA).iso\" size=\"104857600\" crc=\"1\"/>\n"
        "<rom name=\"Twin A.iso\" size=\"104857601\" crc=\"2\"/>\n"
        "<rom name=\"Twin B.iso\" size=\"104857601\" crc=\"3\"/>\n"
        "<rom name=\"Huge (USA).iso\" size=\"3221225472\" crc=\"4\"/>\n"
        "<rom name=\"Wrapped.iso\" size=\"-1073741824\" crc=\"5\"/>\n"
        "<rom name=\"AtLimit (USA).iso\" size=\"67108864\" crc=\"6\"/>\n");
    writeSparse("big.iso", hundredMiB);
    writeSparse("twin.iso", hundredMiB + 1);
    writeSparse("huge.iso", threeGiB);
    writeSparse("atlimit.iso", limit);  // up to 64 MiB the CRC decides, and it differs
    std::vector<tools::FixRename> results = check({snes({"iso"})});
    std::sort(results.begin(), results.end(),
              [](const FixRename& a, const FixRename& b) { return a.from < b.from; });
    const std::vector<tools::FixRename> expected = {
        {folder, "big.iso", "Big (USA).iso", true},
        {folder, "huge.iso", "Huge (USA).iso", true},
    };
    EXPECT_EQ(results, expected);
}

// Path separators, colons, control characters, wildcards, a leading dot and names made of dots all
// rule out a proposal, though the contents match. "dir.v2/Game" is a special case: cut at its last
// dot it would be "dir", with the slash gone. The `&lt;` and `&quot;` names have to be judged
// after decoding.
TEST_F(NameCheckTest, HostileDatNamesAreNeverProposed) {
    // Each name comes with its own content, so each file matches exactly its entry.
    const std::vector<std::string> hostile = {
        "../escape.sfc",
        "../../../etc/x.sfc",
        "sub/dir.sfc",
        "dir.v2/Game",
        "..\\up.sfc",
        "C:evil.sfc",
        "Tab\there.sfc",
        "Line\nbreak.sfc",
        "Cr\rhere.sfc",
        "Bell\x07.sfc",
        "Del\x7f.sfc",
        ".sfc",
        ".hidden (USA).sfc",
        "Ask?.sfc",
        "Star*.sfc",
        "Pipe|.sfc",
        "&lt;angle&gt;.sfc",
        "&quot;quoted&quot;.sfc",
        "..",
        ".",
    };
    std::string roms;
    for (size_t i = 0; i < hostile.size(); i++) {
        roms += datRom(hostile[i], "content " + std::to_string(i));
        writeGame("game" + std::to_string(i) + ".sfc", "content " + std::to_string(i));
    }
    // One ordinary name in the same DAT shows that the DAT was read and that the names above were
    // turned down singly, not along with the whole file.
    roms += datRom("Fine (USA).sfc", "fine");
    writeGame("fine.sfc", "fine");
    writeDat(roms);
    const std::vector<tools::FixRename> expected = {{folder, "fine.sfc", "Fine (USA).sfc", false}};
    EXPECT_EQ(check({snes()}), expected);
}

TEST_F(NameCheckTest, NoProposalOntoATakenNameButCaseOnlyWhenFree) {
    // "Case (USA).smc" and "CASE (usa).smc" are different entries with different contents, but one
    // name where case is ignored, so both can't be given out.
    writeDat(datRom("Taken (USA).sfc", "taken") + datRom("Super Mario.sfc", "mario") +
             datRom("Twice (USA).sfc", "same") + datRom("Case (USA).smc", "case") +
             datRom("CASE (usa).smc", "CASE"));
    writeGame("taken.sfc", "taken");
    writeGame("Taken (USA).sfc", "someone else");
    // The name it should get is taken only by itself if case is ignored, so this rename is
    // allowed, unlike the one of taken.sfc.
    writeGame("super mario.sfc", "mario");
    // Identical copies and names that differ only in case: one rename each, whichever file
    // the folder lists first; the others keep their names.
    for (const char* copy : {"one.sfc", "two.sfc", "three.sfc"}) writeGame(copy, "same");
    writeGame("c1.smc", "case");
    writeGame("c2.smc", "CASE");
    std::vector<tools::FixRename> results = check({snes()});
    // Sorted by the new name, because the old one depends on the listing for the copies. Uppercase
    // C, S and T give the fixed order that the indexes below rely on.
    std::sort(results.begin(), results.end(),
              [](const FixRename& a, const FixRename& b) { return a.to < b.to; });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].to == "CASE (usa).smc" || results[0].to == "Case (USA).smc");
    EXPECT_EQ(results[1], (FixRename{folder, "super mario.sfc", "Super Mario.sfc", false}));
    EXPECT_EQ(results[2].to, "Twice (USA).sfc");
    EXPECT_TRUE(results[2].from == "one.sfc" || results[2].from == "two.sfc" ||
                results[2].from == "three.sfc");
    // What the check proposes is what applying it does: each file is listed under its new
    // name, letter for letter, where the file system ignores case too.
    EXPECT_EQ(NameFixer::apply(results).size(), results.size());
    // The names are read from the listing since an existence test would accept either spelling on
    // a file system that ignores case.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(local(""))) {
        names.insert(entry.path().filename().string());
    }
    for (const FixRename& rename : results) {
        EXPECT_EQ(names.count(rename.to), 1u) << rename.to;
        EXPECT_EQ(names.count(rename.from), 0u) << rename.from;
    }
}

// The system named GBA finds its DAT through its folder, gba, and as gba.xml because there is no
// gba.dat. Files of systems without a usable DAT aren't counted: x.sfc and x.md are left out of
// the total of 1.
TEST_F(NameCheckTest, DatsAreFoundPerFolderNameAsDatThenXml) {
    writeDat(datRom("Gba Game (USA).gba", "gba"), "gba.xml");
    qxtest::writeFile(data() + "/roms/gba/x.gba", "gba");
    writeGame("x.sfc", "no dat for snes");
    writeDat("", "md.dat");  // a DAT without entries does not count
    qxtest::writeFile(data() + "/roms/md/x.md", "md");
    tools::NameFixer fixer;
    const std::vector<tools::FixRename> results =
        check({snes(), {"GBA", "sdmc:/roms/gba", {"gba"}}, {"MD", "sdmc:/roms/md", {"md"}}}, fixer);
    const std::vector<tools::FixRename> expected = {
        {"sdmc:/roms/gba", "x.gba", "Gba Game (USA).gba"}};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(fixer.datsFound, 1);
    EXPECT_EQ(fixer.total, 1);
}

TEST_F(NameCheckTest, ADatUnderItsMakersNameIsFoundByItsHeaderOrToldAsFoundAndUnused) {
    const std::string dats = data() + "/config/quorvex/dats/";
    // Writes a DAT with a name in its header, which is what the lookup compares when no file is
    // named for the folder.
    const auto writeSet = [&](const std::string& file, const std::string& name,
                              const std::string& roms) {
        qxtest::writeFile(dats + file, "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>" +
                                           name + "</name></header>\n" + roms + "</datafile>\n");
    };
    writeSet("Sony - PlayStation (20240101).dat", "Sony - PlayStation",
             datRom("Game (USA).cue", "cue"));
    qxtest::writeFile(data() + "/roms/gba/x.gba", "gba");
    const FixSystem gba{"Game Boy Advance", "sdmc:/roms/gba", {"gba"}};
    tools::NameFixer fixer;
    EXPECT_TRUE(check({gba}, fixer).empty());
    EXPECT_EQ(fixer.datsFound, 0);
    EXPECT_EQ(fixer.unusedDats, std::vector<std::string>{"Sony - PlayStation (20240101).dat"});
    EXPECT_EQ(nameCheckOutcome(fixer.datsFound, fixer.results.size(), fixer.emptyDats,
                               fixer.unusedDats, fixer.datsSought),
              "No DAT file matched: looked for gba.dat or a DAT named Game Boy Advance in its "
              "header; found Sony - PlayStation (20240101).dat");
    // At most two unused DATs are named: of four, A.dat and B.dat appear and the rest become "2
    // more". With more than one system sought, the system names are left out.
    EXPECT_EQ(nameCheckOutcome(fixer.datsFound, 0, {}, {"A.dat", "B.dat", "C.xml", "D.dat"},
                               {{"gba.dat", "Game Boy Advance"}, {"snes.dat", "Super Nintendo"}}),
              "No DAT file matched: looked for gba.dat and snes.dat, or DATs named for their "
              "systems in their headers; found A.dat, B.dat and 2 more");

    // Under the name its makers give it, the set is found by its header.
    writeSet("Nintendo - Game Boy Advance (20240101).dat", "Nintendo - Game Boy Advance",
             datRom("Gba Game (USA).gba", "gba"));
    // Reuses the fixer, so the lists of the first check must be cleared. The PlayStation DAT is
    // still in the folder, but is no longer reported once the system sought has its DAT.
    EXPECT_EQ(check({gba}, fixer),
              (std::vector<FixRename>{{"sdmc:/roms/gba", "x.gba", "Gba Game (USA).gba"}}));
    EXPECT_EQ(fixer.datsFound, 1);
    EXPECT_TRUE(fixer.unusedDats.empty());
    EXPECT_TRUE(fixer.datsSought.empty());
}

TEST_F(NameCheckTest, OutcomeTextsFollowTheCounts) {
    writeGame("game.sfc", "game");
    tools::NameFixer fixer;
    EXPECT_TRUE(check({snes()}, fixer).empty());
    EXPECT_EQ(fixer.datsFound, 0);
    EXPECT_EQ(nameCheckOutcome(fixer.datsFound, fixer.results.size(), fixer.emptyDats),
              "No DAT files yet. Add them to " +
                  platform::shownPath(data() + "/config/quorvex/dats/") +
                  " (or send them over Wi-Fi)");

    // A DAT in the text form is there: it is named, never reported as missing.
    qxtest::writeFile(data() + "/config/quorvex/dats/snes.dat",
                      "clrmamepro (\n)\ngame (\n\trom ( name \"Game.sfc\" size 4 crc 1 )\n)\n");
    // A second system on the same folder looks for the same snes.dat, which must be listed once in
    // emptyDats.
    const FixSystem again{"Again", folder, {"sfc"}};
    EXPECT_TRUE(check({snes(), again}, fixer).empty());
    EXPECT_EQ(fixer.datsFound, 0);
    EXPECT_EQ(fixer.emptyDats, std::vector<std::string>{"snes.dat"});
    EXPECT_EQ(nameCheckOutcome(fixer.datsFound, fixer.results.size(), fixer.emptyDats),
              "snes.dat holds no XML DAT entries");
    EXPECT_EQ(nameCheckOutcome(0, 0, {"gba.dat", "snes.xml"}),
              "gba.dat and snes.xml hold no XML DAT entries");
    EXPECT_EQ(nameCheckOutcome(0, 0, {"gba.dat", "snes.xml", "md.dat"}),
              "gba.dat and 2 other DAT files hold no XML DAT entries");
    EXPECT_EQ(nameCheckOutcome(2, 0), "All checked file names already match");
    // With proposals to show there is no outcome text.
    EXPECT_EQ(nameCheckOutcome(1, 3), "");
    EXPECT_EQ(nameCheckProgress(3, 10, "short.sfc"), "Checking names 3/10 \xC2\xB7 short.sfc");
    // 40 bytes at most, never cutting a character in two: "é" is two bytes at 39 and 40.
    const std::string name = std::string(39, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(tools::nameCheckProgress(0, 0, name),
              "Checking names 0/0 \xC2\xB7 " + std::string(39, 'a'));
    EXPECT_EQ(tools::nameCheckProgress(0, 0, std::string(45, 'b')),
              "Checking names 0/0 \xC2\xB7 " + std::string(40, 'b'));
}

// Holds the worker inside its first file until the test lets it go.
struct Gate {
    // Guards the three fields below; `changed` is signalled for both `reached` and `open`.
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
    // Written once, before `reached` can be seen, so a test may read it without the lock after
    // awaitReached().
    std::string seen;

    // Called on the worker. Only the first call blocks; later files pass straight through. Waiting
    // gives up the mutex, so release() can get in.
    void wait(const std::string& name) {
        std::unique_lock<std::mutex> lock(mutex);
        if (reached) return;
        reached = true;
        seen = name;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    // The predicate covers a worker that arrived before this call. The time limit turns a check
    // that never starts into a failure instead of a hang.
    void awaitReached() {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [this] { return reached; }));
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST_F(NameCheckTest, AStartWhileRunningDoesNothingAndARestartJoinsTheOldWorker) {
    writeDat(datRom("A (USA).sfc", "a"));
    writeGame("a.sfc", "a");
    tools::NameFixer fixer;
    Gate gate;
    fixer.onFileStart = [&](const std::string& name) { gate.wait(name); };
    fixer.start({snes()});
    gate.awaitReached();
    EXPECT_TRUE(fixer.running);
    EXPECT_EQ(fixer.current(), "a.sfc");
    EXPECT_EQ(gate.seen, "a.sfc");
    EXPECT_EQ(fixer.total, 1);
    fixer.start({});  // ignored: the running check keeps its list and counters
    EXPECT_EQ(fixer.total, 1);
    // Has to come before join(), which would otherwise wait for a worker that waits for the gate.
    gate.release();
    fixer.join();
    EXPECT_FALSE(fixer.running);
    // Takes the flag back to false, so that the restart below has to set it again by itself.
    EXPECT_TRUE(fixer.finished.exchange(false));
    const std::vector<tools::FixRename> expected = {{folder, "a.sfc", "A (USA).sfc", false}};
    EXPECT_EQ(fixer.results, expected);

    // A new start joins the finished worker and begins afresh; current keeps its last text.
    fixer.onFileStart = nullptr;
    // An empty list of systems still runs to its end and sets `finished`, with results and
    // counters back at nothing.
    fixer.start({});
    fixer.join();
    EXPECT_TRUE(fixer.finished);
    EXPECT_TRUE(fixer.results.empty());
    EXPECT_EQ(fixer.total, 0);
    EXPECT_EQ(fixer.datsFound, 0);
    EXPECT_EQ(fixer.current(), "a.sfc");
}

TEST_F(NameCheckTest, CancelEndsTheCheckWithNoProposals) {
    std::string roms;
    for (int i = 0; i < 4; i++) {
        // Each file has its own length and letter, 2 MiB plus 0 to 3 bytes, so all four would
        // match if the check ran through.
        const std::string content(1048576 * 2 + i, static_cast<char>('a' + i));
        roms += datRom("Game " + std::to_string(i) + ".sfc", content);
        writeGame("g" + std::to_string(i) + ".sfc", content);
    }
    writeDat(roms);
    tools::NameFixer fixer;
    int seen = 0;
    // The second file is stopped inside its CRC, after the first block.
    fixer.onFileStart = [&](const std::string&) {
        if (++seen == 2) fixer.cancel = true;
    };
    check({snes()}, fixer);
    EXPECT_TRUE(fixer.results.empty());
    EXPECT_EQ(fixer.total, 4);
    // The first file was matched in full and the second counts as checked although it was stopped.
    // The match of the first is thrown away with the rest.
    EXPECT_EQ(fixer.checked, 2);
}

TEST_F(NameCheckTest, DestroyingARunningFixerStopsAndJoinsIt) {
    writeDat(datRom("A (USA).sfc", "a") + datRom("B (USA).sfc", "b"));
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    // The gate and the counter are declared outside the block because the worker uses them until
    // the fixer's destructor has joined it.
    Gate gate;
    std::atomic<int> files{0};
    {
        tools::NameFixer fixer;
        fixer.onFileStart = [&](const std::string& name) {
            files++;
            gate.wait(name);
            while (!fixer.cancel) std::this_thread::yield();
        };
        fixer.start({snes()});
        gate.awaitReached();
        // Opened before the block ends. The hook then spins until the destructor sets `cancel`, so
        // the worker is certain to be inside a.sfc when the stop arrives, and b.sfc must not be
        // started.
        gate.release();
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
