/*
 * Runs a batch of renames and its undo on real files and checks file contents, covers, play
 * records and the journal's exact text after the steps. NameFixer::apply moves the files and
 * writes the journal, storeRenamedRecords then moves the play records to the new names,
 * NameFixer::undo takes the batch back from the journal, and a second storeRenamedRecords ends it.
 * The journal on disk is the state these calls share, so a test can edit, damage or block it
 * between two of them. The later tests do so with full disks, refused writes and records that
 * can't be read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "library/play_records.h"
#include "platform/log.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/linux/read_only_folder.h"
#include "tests/support/linux/refused_writes.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/unreadable_file.h"
#include "tools/name_fixer.h"

using namespace tools;

namespace {

using qxtest::pathExists;
using qxtest::readFile;

// Adds path, key and rename builders to the shared fixture and keeps no state of its own. Tests
// name a game by its bare file name, and these helpers turn that into a disk path or a record key.
class RenameUndoTest : public qxtest::NameFixerTest {
protected:
    // The journal's real path on disk. Tests read and overwrite it directly, without going through
    // NameFixer, to check its exact bytes or to plant lines that apply would not write.
    std::string undoFile() const { return data() + "/config/quorvex/rename-undo.tsv"; }
    std::string cover(const std::string& name) const { return local("covers/" + name); }
    FixRename rename(const std::string& from, const std::string& to) const {
        return {folder, from, to, false};
    }
    // Play records are keyed by the program's own path, such as sdmc:/roms/snes/mario.sfc, while
    // local() gives the place of the same file on this machine's disk. Mixing up the two would
    // look up a record that doesn't exist.
    std::string key(const std::string& name) const { return folder + "/" + name; }
};

// Follows one batch through its four steps: apply, store, undo, store. Files and records move in
// separate steps, so the checks after each one show what has moved so far and what still waits.
TEST_F(RenameUndoTest, ApplyAndUndoRoundTripFilesCoversRecordsAndTheUndoFile) {
    writeGame("mario.sfc", "mario bytes");
    writeGame("zelda.smc", "zelda bytes");
    writeGame("covers/mario.png", "mario png");
    writeGame("covers/mario.jpg", "mario jpg");
    // Shares its stem with the renamed game but lies outside covers, so it must keep its name when
    // the two cover pictures follow the game.
    writeGame("snaps/mario.png", "snap stays");
    library::Library library;
    library.entries[key("mario.sfc")].fav = true;
    library.entries[key("mario.sfc")].play_seconds = 3600;
    library.entries[key("zelda.smc")].plays = 4;
    // A record of a game that isn't in the batch. The comparison of the whole map at the end would
    // show it if either store dropped or changed it.
    library.entries[key("other.sfc")].plays = 9;
    ASSERT_TRUE(library.save());
    const auto original = library.entries;

    const std::vector<tools::FixRename> batch = {rename("mario.sfc", "Super Mario World (USA).sfc"),
                                                 {folder, "zelda.smc", "Zelda (USA).smc", true}};
    // The result lists the renames that were really made, in batch order. It has to be handed to
    // storeRenamedRecords later, since apply is given no library and can't move records itself.
    const std::vector<tools::FixRename> done = NameFixer::apply(batch);
    EXPECT_EQ(done, batch);
    EXPECT_EQ(readFile(local("Super Mario World (USA).sfc")), "mario bytes");
    EXPECT_EQ(readFile(local("Zelda (USA).smc")), "zelda bytes");
    EXPECT_FALSE(pathExists(local("mario.sfc")));
    EXPECT_EQ(readFile(cover("Super Mario World (USA).png")), "mario png");
    EXPECT_EQ(readFile(cover("Super Mario World (USA).jpg")), "mario jpg");
    EXPECT_FALSE(pathExists(cover("mario.png")));
    EXPECT_EQ(readFile(local("snaps/mario.png")), "snap stays");
    // A header, then one line per rename: folder, old name and new name, parted by tabs, in batch
    // order. Undo has nothing but these lines to go by, and the fourth field of a FixRename isn't
    // among them.
    EXPECT_EQ(readFile(undoFile()),
              "#renames\n"
              "sdmc:/roms/snes\tmario.sfc\tSuper Mario World (USA).sfc\n"
              "sdmc:/roms/snes\tzelda.smc\tZelda (USA).smc\n");
    EXPECT_TRUE(tools::NameFixer::hasUndo());
    EXPECT_EQ(tools::renamedToast(done.size()), "Renamed 2 files. Undo is in Settings");

    ASSERT_TRUE(tools::storeRenamedRecords(library, done));
    EXPECT_TRUE(tools::NameFixer::hasUndo());
    library::Library reloaded;
    ASSERT_TRUE(reloaded.load());
    // The old key is looked up with count because the [] operator would add an empty entry for a
    // missing key and so hide whether the record had moved.
    EXPECT_EQ(reloaded.entries.count(key("mario.sfc")), 0u);
    EXPECT_TRUE(reloaded.entries[key("Super Mario World (USA).sfc")].fav);
    EXPECT_EQ(reloaded.entries[key("Super Mario World (USA).sfc")].play_seconds, 3600);
    EXPECT_EQ(reloaded.entries[key("Zelda (USA).smc")].plays, 4);

    // Undo takes no batch, it reads the journal. What it returns runs from the last rename to the
    // first with from and to swapped, so the same storeRenamedRecords can carry the records back.
    const std::vector<tools::FixRename> undone = NameFixer::undo();
    const std::vector<tools::FixRename> expected = {
        rename("Zelda (USA).smc", "zelda.smc"), rename("Super Mario World (USA).sfc", "mario.sfc")};
    EXPECT_EQ(undone, expected);
    EXPECT_EQ(readFile(local("mario.sfc")), "mario bytes");
    EXPECT_EQ(readFile(local("zelda.smc")), "zelda bytes");
    EXPECT_EQ(readFile(cover("mario.png")), "mario png");
    EXPECT_EQ(readFile(cover("mario.jpg")), "mario jpg");
    // The batch is forgotten only once the records are back too.
    EXPECT_TRUE(tools::NameFixer::hasUndo());
    EXPECT_EQ(tools::restoredToast(undone.size()), "Restored 2 file names");

    ASSERT_TRUE(tools::storeRenamedRecords(reloaded, undone));
    EXPECT_FALSE(pathExists(undoFile()));
    EXPECT_FALSE(tools::NameFixer::hasUndo());
    library::Library back;
    ASSERT_TRUE(back.load());
    // Compares every entry with the copy taken before the batch, so a leftover entry under a new
    // name would fail here just as a lost one would.
    EXPECT_EQ(back.entries, original);
    EXPECT_TRUE(tools::NameFixer::undo().empty());  // only one undo
}

TEST_F(RenameUndoTest, ARenameNeverTakesAnExistingName) {
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    writeGame("c.sfc", "c");
    writeGame("Taken.sfc", "someone else's file");
    writeGame("covers/c.png", "c cover");
    // a.sfc has no cover of its own, so this picture under its new stem must stay as it is when
    // the game is renamed.
    writeGame("covers/Target.png", "existing cover");
    const std::vector<tools::FixRename> done =
        NameFixer::apply({rename("a.sfc", "Target.sfc"), rename("b.sfc", "Target.sfc"),
                          rename("c.sfc", "Taken.sfc"), rename("missing.sfc", "Gone.sfc")});
    EXPECT_EQ(done, (std::vector<tools::FixRename>{rename("a.sfc", "Target.sfc")}));
    EXPECT_EQ(readFile(local("Target.sfc")), "a");
    EXPECT_EQ(readFile(local("b.sfc")), "b");
    EXPECT_EQ(readFile(local("c.sfc")), "c");
    EXPECT_EQ(readFile(local("Taken.sfc")), "someone else's file");
    EXPECT_EQ(readFile(cover("c.png")), "c cover");
    EXPECT_EQ(readFile(cover("Target.png")), "existing cover");
    // The renames that were refused leave no line behind, otherwise an undo would try to take back
    // moves that were not made.
    EXPECT_EQ(readFile(undoFile()), "#renames\nsdmc:/roms/snes\ta.sfc\tTarget.sfc\n");
}

TEST_F(RenameUndoTest, AnApplyThatRenamesNothingForgetsTheEarlierBatch) {
    writeGame("a.sfc", "a");
    ASSERT_EQ(NameFixer::apply({rename("a.sfc", "A.sfc")}).size(), 1u);
    EXPECT_TRUE(tools::NameFixer::hasUndo());
    // The only file of this batch doesn't exist, yet the call still replaces the earlier journal.
    // A.sfc therefore keeps its new name for good, and the undo below finds nothing to do.
    EXPECT_TRUE(tools::NameFixer::apply({rename("nothing.sfc", "B.sfc")}).empty());
    EXPECT_FALSE(tools::NameFixer::hasUndo());
    EXPECT_TRUE(tools::NameFixer::undo().empty());
    EXPECT_EQ(readFile(local("A.sfc")), "a");
}

// After the batch b.sfc holds "first" and a.sfc holds "second". Undone in batch order, b.sfc could
// not go back to a.sfc, which is still taken. Starting from the end, a.sfc returns to c.sfc first
// and frees the name.
TEST_F(RenameUndoTest, UndoRestoresAChainInReverseOrder) {
    writeGame("a.sfc", "first");
    writeGame("c.sfc", "second");
    ASSERT_EQ(NameFixer::apply({rename("a.sfc", "b.sfc"), rename("c.sfc", "a.sfc")}).size(), 2u);
    EXPECT_EQ(readFile(local("b.sfc")), "first");
    EXPECT_EQ(readFile(local("a.sfc")), "second");
    EXPECT_EQ(NameFixer::undo().size(), 2u);
    EXPECT_EQ(readFile(local("a.sfc")), "first");
    EXPECT_EQ(readFile(local("c.sfc")), "second");
    EXPECT_FALSE(pathExists(local("b.sfc")));
}

TEST_F(RenameUndoTest, UndoSkipsTakenOrMissingEntriesAndKeepsTheTakenOnesForAnotherTry) {
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    writeGame("c.sfc", "c");
    ASSERT_EQ(NameFixer::apply(
                  {rename("a.sfc", "A.sfc"), rename("b.sfc", "B.sfc"), rename("c.sfc", "C.sfc")})
                  .size(),
              3u);
    writeGame("a.sfc", "a new file under the old name");
    std::filesystem::remove(local("B.sfc"));
    // A CR LF line end, as the console edition writes, is read as well.
    qxtest::writeFile(undoFile(), readFile(undoFile()) + "no tabs here\r\n" +
                                      "sdmc:/roms/snes\tonly one tab\r\n");
    // The log has to be open before the undo runs, since its lines about the files it leaves are
    // read back from halvorn.log below.
    platform::openLog(data());
    std::vector<tools::KeptName> kept;
    // Works from the last line up: C.sfc goes back, B.sfc is gone and a.sfc is taken again. The
    // two malformed lines appended to the journal count neither as undone nor as kept.
    const std::vector<tools::FixRename> undone = NameFixer::undo(&kept);
    EXPECT_EQ(undone, (std::vector<tools::FixRename>{rename("C.sfc", "c.sfc")}));
    EXPECT_EQ(readFile(local("a.sfc")), "a new file under the old name");
    EXPECT_EQ(readFile(local("A.sfc")), "a");
    EXPECT_EQ(readFile(local("c.sfc")), "c");
    // Each file left as it is is told, and logged.
    EXPECT_EQ(kept, (std::vector<tools::KeptName>{{rename("B.sfc", "b.sfc"), ENOENT},
                                                  {rename("A.sfc", "a.sfc"), EEXIST}}));
    EXPECT_EQ(tools::restoredToast(undone.size(), kept),
              "Restored 1 file names. 2 couldn't be: the file isn't there any more (1), another "
              "file has its old name (1)");
    const std::string log = readFile(data() + "/halvorn.log");
    EXPECT_NE(log.find("rename undo: sdmc:/roms/snes/B.sfc couldn't be restored to b.sfc: the "
                       "file isn't there any more"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("rename undo: sdmc:/roms/snes/A.sfc couldn't be restored to a.sfc: "
                       "another file has its old name"),
              std::string::npos)
        << log;
    library::Library library;
    ASSERT_TRUE(tools::storeRenamedRecords(library, undone));
    // What is gone is forgotten; what kept its new name waits for the next undo, its record
    // where the file is.
    EXPECT_EQ(readFile(undoFile()), "#renames\nsdmc:/roms/snes\ta.sfc\tA.sfc\n#records moved\n");
    // The "#records moved" line in the journal says the records already stand with their files, so
    // the entry that waits for another undo doesn't count as records still to be moved.
    EXPECT_FALSE(tools::renamedRecordsWait());
}

// Names are checked both when they are passed to apply and when undo reads them from the journal.
// The folder sub is created first, so that a move into it would have somewhere to land if the name
// were let through.
TEST_F(RenameUndoTest, HostileNamesNeverMoveAFileOutOfItsFolder) {
    writeGame("a.sfc", "a");
    std::filesystem::create_directories(local("sub"));
    // Path separators and dot names would lead out of the folder or to no file name at all. A tab
    // or a line break would also split the journal's line, whose fields are parted by tabs and
    // whose records end at the line's end.
    const std::vector<std::string> targets = {"../a.sfc",    "../../escape.sfc",
                                              "sub/a.sfc",   "/tmp/a.sfc",
                                              ".hidden.sfc", "..",
                                              ".",           "",
                                              "Tab\tx.sfc",  "Line\nx.sfc",
                                              "Cr\rx.sfc",   "Back\\x.sfc",
                                              "Colon:x.sfc", "Bell\x07.sfc"};
    for (const std::string& target : targets) {
        EXPECT_TRUE(tools::NameFixer::apply({rename("a.sfc", target)}).empty()) << target;
        EXPECT_TRUE(tools::NameFixer::apply({rename("../a.sfc", "A.sfc")}).empty());
    }
    EXPECT_EQ(readFile(local("a.sfc")), "a");
    EXPECT_FALSE(pathExists(data() + "/roms/a.sfc"));
    EXPECT_FALSE(pathExists(local("sub/a.sfc")));

    // An undo record is a file on disk: its names get the same scrutiny.
    qxtest::writeFile(undoFile(),
                      "sdmc:/roms/snes\t../outside.sfc\ta.sfc\n"
                      "sdmc:/roms/snes\tsub/inside.sfc\ta.sfc\n"
                      "sdmc:/roms/snes\tfine.sfc\t../a.sfc\n");
    // Undo moves the third field's name to the second's, so the last planted line asks for
    // ../a.sfc to become fine.sfc. With this file in place the move would have a source, and the
    // check of the name is what has to stop it.
    writeGame("../a.sfc", "above the folder");
    EXPECT_TRUE(tools::NameFixer::undo().empty());
    EXPECT_EQ(readFile(local("a.sfc")), "a");
    EXPECT_FALSE(pathExists(data() + "/roms/outside.sfc"));
    EXPECT_FALSE(pathExists(local("fine.sfc")));
    EXPECT_EQ(readFile(data() + "/roms/a.sfc"), "above the folder");
}

// A rename's line is written before its file moves. When the second line fails, b.sfc must not
// have moved, because no record could bring it back.
TEST_F(RenameUndoTest, AnUndoRecordThatCantBeWrittenStopsTheBatchWhereItGoesWrong) {
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    const std::string firstLine = "sdmc:/roms/snes\ta.sfc\tA.sfc\n";
    std::vector<tools::FixRename> done;
    {
        // The disk fills up within the second line.
        qxtest::FileSizeLimit limit(std::string("#renames\n").size() + firstLine.size() + 5);
        done = NameFixer::apply({rename("a.sfc", "A.sfc"), rename("b.sfc", "B.sfc")});
    }
    EXPECT_EQ(done, (std::vector<tools::FixRename>{rename("a.sfc", "A.sfc")}));
    EXPECT_EQ(readFile(local("b.sfc")), "b");
    EXPECT_FALSE(pathExists(local("B.sfc")));
    EXPECT_EQ(NameFixer::undo(), (std::vector<tools::FixRename>{rename("A.sfc", "a.sfc")}));
    EXPECT_EQ(readFile(local("a.sfc")), "a");
}

TEST_F(RenameUndoTest, WithoutAnyUndoRecordTheRenamesGoAheadButAStaleOneBlocksThem) {
    writeGame("a.sfc", "a");
    std::filesystem::remove_all(data() + "/config");
    // No config folder: nothing can be recorded and nothing stale can be undone later.
    EXPECT_EQ(NameFixer::apply({rename("a.sfc", "A.sfc")}).size(), 1u);
    EXPECT_FALSE(tools::NameFixer::hasUndo());

    // A record that can be neither rewritten nor removed would make undo reverse the wrong
    // batch, so nothing is renamed.
    qxtest::writeFile(undoFile() + "/in the way", "");
    // The journal's path is now a folder with a file in it, which can neither be opened for
    // writing nor removed like an empty folder. Unlike the missing config folder above, this stops
    // the batch before its first move.
    EXPECT_TRUE(tools::NameFixer::apply({rename("A.sfc", "B.sfc")}).empty());
    EXPECT_EQ(readFile(local("A.sfc")), "a");
}

}  // namespace

TEST_F(RenameUndoTest, ARefusedBatchIsToldByItsCause) {
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    const std::vector<tools::FixRename> batch = {rename("a.sfc", "A.sfc"),
                                                 rename("b.sfc", "B.sfc")};
    struct Case {
        const char* what;
        bool staleRecord;  // an older batch's record is there, which can't be replaced either
    };
    for (const Case& c : {Case{"no record yet", false}, Case{"an older record", true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(undoFile());
        if (c.staleRecord) qxtest::writeFile(undoFile(), "#renames\n");
        std::vector<tools::FixRename> done;
        int refusal = 0;
        {
            qxtest::ReadOnlyFolder readOnly(data());
            // Where the system doesn't let the test make the mount, the test is skipped.
            // GTEST_SKIP returns from the whole test body, so the remaining case and the checks
            // after the loop don't run either.
            if (readOnly.refused()) GTEST_SKIP() << readOnly.why();
            ASSERT_TRUE(readOnly.mounted()) << readOnly.why();
            // The second argument receives the system's error for a batch that was refused, here
            // EROFS, and renamedToast turns it into the reason shown to the user.
            done = NameFixer::apply(batch, &refusal);
        }
        EXPECT_TRUE(done.empty());
        EXPECT_EQ(refusal, EROFS);
        EXPECT_EQ(tools::renamedToast(done.size(), refusal),
                  "Couldn't rename the files: the data folder is read-only");
        EXPECT_EQ(readFile(local("a.sfc")), "a");
    }
    // Some renamed, the rest refused.
    EXPECT_EQ(tools::renamedToast(1, EACCES),
              "Renamed 1 files. Undo is in Settings. The rest couldn't be: permission denied");
    // A file taken meanwhile is no refusal.
    writeGame("B.sfc", "taken");
    // Starts at -1 so that the 0 checked below must have been set by apply. a.sfc is renamed and
    // b.sfc finds its target taken, which is a matter of that one file and not an error of the
    // disk.
    int refusal = -1;
    EXPECT_EQ(NameFixer::apply(batch, &refusal).size(), 1u);
    EXPECT_EQ(refusal, 0);
}

// The two cases stop the undo at different points: the mount keeps the journal from being written,
// while the permission bits leave the journal writable and block the moves in the ROM folder. Both
// must report each file with the system's error.
TEST_F(RenameUndoTest, AnUndoTheSystemRefusesSaysWhyForEachFileAndMovesNothing) {
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    struct Case {
        const char* what;
        qxtest::Refusal refusal;  // of the data folder (a mount) or the ROM folder (its bits)
        int error;
        const char* told;
    };
    const Case cases[] = {
        // The undo record can't take the reversals, so none is made.
        {"a read-only data folder", qxtest::Refusal::readOnlyMount, EROFS,
         "Restored 0 file names. 2 couldn't be: the data folder is read-only"},
        {"a ROM folder not the user's to write", qxtest::Refusal::noWriteBits, EACCES,
         "Restored 0 file names. 2 couldn't be: permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(NameFixer::apply({rename("a.sfc", "A.sfc"), rename("b.sfc", "B.sfc")}).size(),
                  2u);
        std::vector<tools::FixRename> undone;
        std::vector<tools::KeptName> kept;
        {
            const bool mount = c.refusal == qxtest::Refusal::readOnlyMount;
            qxtest::RefusedWrites refused(c.refusal, mount ? data() : local(""));
            if (refused.skipped()) GTEST_SKIP() << refused.why();
            ASSERT_TRUE(refused.held()) << refused.why();
            // The refusal lasts until the end of this block. The checks and the clean-up after it
            // need the folders writable again.
            undone = NameFixer::undo(&kept);
        }
        EXPECT_TRUE(undone.empty());
        // Kept files are listed in undo order, the last rename first, and each has its own entry
        // even though one cause stopped both. The toast then groups them by cause, hence the count
        // of 2.
        EXPECT_EQ(kept, (std::vector<tools::KeptName>{{rename("B.sfc", "b.sfc"), c.error},
                                                      {rename("A.sfc", "a.sfc"), c.error}}));
        EXPECT_EQ(tools::restoredToast(undone.size(), kept), c.told);
        EXPECT_EQ(readFile(local("A.sfc")), "a");
        EXPECT_EQ(readFile(local("B.sfc")), "b");
        // Back as they were for the next case.
        library::Library library;
        ASSERT_TRUE(tools::storeRenamedRecords(library, undone));
        // The undo restored nothing, so the files are put back by hand. Without this the next
        // case's apply would find neither a.sfc nor b.sfc and its check for two renames would
        // fail.
        std::filesystem::rename(local("A.sfc"), local("a.sfc"));
        std::filesystem::rename(local("B.sfc"), local("b.sfc"));
    }
}

// Once the files are renamed but their records can't be saved, there are two ways on: a new start
// that works from the journal, or a later save by the same session. Both are tried from the same
// state on disk, which is copied aside in between.
TEST_F(RenameUndoTest, RecordsAFullDiskKeptBackAreStoredByTheNextSaveOrTheNextStart) {
    writeGame("a.sfc", "a");
    writeGame("b.sfc", "b");
    library::Library library;
    library.entries[key("a.sfc")].plays = 1;
    library.entries[key("b.sfc")].plays = 2;
    ASSERT_TRUE(library.save());
    const std::string before = readFile(data() + "/config/quorvex/library.tsv");
    const std::vector<tools::FixRename> done =
        NameFixer::apply({rename("a.sfc", "A.sfc"), rename("b.sfc", "B.sfc")});
    ASSERT_EQ(done.size(), 2u);
    {
        qxtest::FileSizeLimit limit(16);
        // With room for 16 bytes the records file can't be written, so the store reports failure.
        // The old file must stay whole, while the library in memory already has the records under
        // their new names and the later save relies on that.
        EXPECT_FALSE(tools::storeRenamedRecords(library, done));
    }
    EXPECT_EQ(readFile(data() + "/config/quorvex/library.tsv"), before);

    // A start now would move the records itself, from the file as it stands.
    const std::filesystem::path config = data() + "/config/quorvex";
    const std::filesystem::path saved = data() + "-saved";
    std::filesystem::copy(config, saved, std::filesystem::copy_options::recursive);
    // A library that hasn't been loaded, as at a program's start: finishInterruptedRenames reads
    // the records from disk by itself. It must not borrow the entries the session's library
    // already moved.
    library::Library atStart;
    tools::finishInterruptedRenames(atStart);
    library::Library loaded;
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.entries[key("A.sfc")].plays, 1);
    EXPECT_EQ(loaded.entries[key("B.sfc")].plays, 2);
    EXPECT_EQ(loaded.entries.count(key("a.sfc")), 0u);
    // The folder is emptied first because a recursive copy without an overwrite option fails on
    // files that already exist. This also brings back the journal as it was before the start-up
    // repair worked on it.
    std::filesystem::remove_all(config);
    std::filesystem::copy(saved, config, std::filesystem::copy_options::recursive);

    // Or the session's next save, of another change, stores them and tells the journal, and
    // the start then leaves them as they are.
    library.entries[key("A.sfc")].fav = true;
    ASSERT_TRUE(library.save());
    // The callback must be empty after a save that went through, so that later saves of this
    // library don't run it again.
    EXPECT_FALSE(library.beforeReplace);
    tools::finishInterruptedRenames(atStart);
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.entries[key("A.sfc")].plays, 1);
    EXPECT_TRUE(loaded.entries[key("A.sfc")].fav);
    EXPECT_EQ(loaded.entries[key("B.sfc")].plays, 2);
    EXPECT_EQ(loaded.entries.count(key("a.sfc")), 0u);
    EXPECT_TRUE(NameFixer::hasUndo());
    std::filesystem::remove_all(saved);
}

// The file is renamed on disk while the records file can't be read. The move of the record has to
// wait, and a launch counted in the meantime under the new name must be added to the old record,
// not replace it or be lost.
TEST_F(RenameUndoTest, RenamesWaitForRecordsThatCantBeReadAndKeepThePlaysMadeMeanwhile) {
    writeGame("a.sfc", "a");
    library::Library written;
    library::LibraryEntry& played = written.entries[key("a.sfc")];
    played.fav = true;
    played.plays = 9;
    played.play_seconds = 5000;
    ASSERT_TRUE(written.save());
    const std::string records = data() + "/config/quorvex/library.tsv";
    const std::string before = readFile(records);
    ASSERT_EQ(NameFixer::apply({rename("a.sfc", "A.sfc")}).size(), 1u);
    const std::string journal = readFile(undoFile());

    // The run's library, whose unsaved plays go from one session to the next.
    library::Library run;
    {
        qxtest::UnreadableFile held(records);
        ASSERT_TRUE(held.held());
        // With the records out of reach, the start-up repair reports nothing finished and the
        // store fails. Neither may write, since saving a library that couldn't be loaded would
        // replace the real records with an almost empty file.
        EXPECT_TRUE(finishInterruptedRenames(run).empty());
        EXPECT_FALSE(storeRenamedRecords(run, {rename("a.sfc", "A.sfc")}));
        EXPECT_TRUE(renamedRecordsWait());
        // The game is played under its new name meanwhile.
        run.recordLaunch(key("A.sfc"));
    }
    EXPECT_EQ(readFile(records), before);
    EXPECT_EQ(readFile(undoFile()), journal);

    // The next session's start reads the file: the records follow the file, with the play.
    EXPECT_EQ(finishInterruptedRenames(run).size(), 1u);
    EXPECT_FALSE(renamedRecordsWait());
    library::Library loaded;
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.entries.count(key("a.sfc")), 0u);
    const library::LibraryEntry& moved = loaded.entries[key("A.sfc")];
    // The 9 plays from the file plus the one launch made meanwhile. The play time stays at 5000
    // because a launch alone adds no seconds, and the favourite mark comes from the old record.
    EXPECT_EQ(moved.plays, 10);
    EXPECT_EQ(moved.play_seconds, 5000);
    EXPECT_TRUE(moved.fav);
}
