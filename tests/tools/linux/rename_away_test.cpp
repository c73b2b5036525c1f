// Rename all and its Undo as background runs with the data folder taken away at a chosen change
// on disk (moved aside, as a pulled drive takes its files out of reach while the journal the run
// holds open still takes its lines), then put back: the run ends there and says why, counting
// only what it did, and leaves the records alone; finishing the batch from its journal, as the
// session does once the folder is back, brings each game's file, save, play record and library
// check row together under one name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "tests/support/name_fixer_fixture.h"
#include "tools/library_snapshot.h"
#include "tools/rename_run.h"

using tools::FixRename;
using tools::RenameRun;

namespace {

const std::vector<std::string> kStems = {"alpha", "beta", "gamma"};

class RenameAwayTest : public qxtest::NameFixerTest {
protected:
    void SetUp() override {
        qxtest::NameFixerTest::SetUp();
        writeFixture();
    }
    // Three games with a save, a play record and a row each, under their old names.
    void writeFixture() {
        std::filesystem::remove_all(local(""));
        std::filesystem::remove_all(data() + "/retroarch");
        std::filesystem::remove(data() + "/config/quorvex/rename-undo.tsv");
        batch_.clear();
        library::Library library;
        std::vector<tools::SnapRecord> rows;
        for (const std::string& stem : kStems) {
            writeGame(stem + ".sfc", stem + " bytes");
            qxtest::writeFile(save(stem), stem + " save");
            library.entries[folder + "/" + stem + ".sfc"].plays = 3;
            batch_.push_back({folder, stem + ".sfc", stem + " (USA).sfc", false});
            rows.push_back({folder + "/" + stem + ".sfc", stem, 0, 0, 0, false});
        }
        ASSERT_TRUE(library.save());
        ASSERT_TRUE(tools::LibrarySnapshot::save(platform::kLibrarySnapshotFile, rows));
    }
    void TearDown() override {
        tools::setRenameStepHookForTest({});
        putBack();
        qxtest::NameFixerTest::TearDown();
    }
    std::string save(const std::string& stem) const {
        return data() + "/retroarch/saves/" + stem + ".srm";
    }
    // The run's worker takes the data folder away just before its change number `change`.
    void pullBefore(int change) {
        tools::setRenameStepHookForTest([this, change, steps = 0]() mutable {
            if (steps++ == change) std::filesystem::rename(data(), data() + "-pulled");
        });
    }
    void putBack() {
        if (qxtest::pathExists(data() + "-pulled"))
            std::filesystem::rename(data() + "-pulled", data());
    }
    void runToItsEnd(RenameRun& run) {
        run.join();
        ASSERT_TRUE(run.takeFinished());
        tools::setRenameStepHookForTest({});
    }
    // How many games have their new names; each game's file, save, play record and row must be
    // together under one of its names.
    size_t renamedTogether() {
        size_t renamed = 0;
        library::Library records;
        EXPECT_TRUE(records.load());
        std::vector<tools::SnapRecord> snapshot;
        EXPECT_TRUE(tools::LibrarySnapshot::load(platform::kLibrarySnapshotFile, snapshot));
        std::map<std::string, std::string> rows;
        for (const tools::SnapRecord& row : snapshot) rows[row.path] = row.system;
        std::map<std::string, std::string> expectedRows;
        for (const FixRename& rename : batch_) {
            const std::string stem = tools::fileStem(rename.from);
            const bool isNew = qxtest::pathExists(local(rename.to));
            renamed += isNew ? 1 : 0;
            const std::string name = isNew ? rename.to : rename.from;
            EXPECT_EQ(qxtest::readFile(local(name)), stem + " bytes") << name;
            EXPECT_FALSE(qxtest::pathExists(local(isNew ? rename.from : rename.to))) << name;
            EXPECT_EQ(qxtest::readFile(save(tools::fileStem(name))), stem + " save") << name;
            EXPECT_EQ(records.entries[folder + "/" + name].plays, 3) << name;
            expectedRows[folder + "/" + name] = stem;
        }
        EXPECT_EQ(qxtest::filesBelow(data() + "/retroarch/saves").size(), kStems.size());
        EXPECT_EQ(rows, expectedRows);
        return renamed;
    }
    // The folder back, the batch is finished from its journal with its records and rows.
    void finishOnceBack() {
        putBack();
        library::Library records;
        tools::LibrarySnapshot check;
        tools::finishInterruptedRenames(records, &check);
    }

    std::vector<FixRename> batch_;
};

// The batch's changes: the journal and its first line, then per game its line, its move, its
// save's line and its save's move.
struct PullCase {
    const char* where;
    int change;
    size_t done;     // the games the run counts
    size_t renamed;  // the games renamed once finished
};

TEST_F(RenameAwayTest, RenameAllEndsWhereTheFolderWentAndIsFinishedOnceItIsBack) {
    const PullCase cases[] = {
        {"in the second game's move", 7, 1, 1},
        {"before the second game's save moved", 9, 2, 2},
        {"in the first line of the batch", 1, 0, 0},
    };
    for (const PullCase& pull : cases) {
        SCOPED_TRACE(pull.where);
        writeFixture();
        pullBefore(pull.change);
        RenameRun run;
        ASSERT_TRUE(run.startRename(batch_));
        runToItsEnd(run);
        EXPECT_TRUE(run.stopped);
        EXPECT_TRUE(run.dataFolderAway);
        EXPECT_EQ(run.done.size(), pull.done);
        EXPECT_TRUE(run.toStore.moves.empty());
        EXPECT_EQ(tools::renameRunToast(run),
                  pull.done == 0
                      ? "Stopped: the data folder can't be reached. No files were renamed"
                      : "Stopped: the data folder can't be reached. Renamed " +
                            std::to_string(pull.done) + " files. Undo is in Settings");
        finishOnceBack();
        EXPECT_EQ(renamedTogether(), pull.renamed);
        EXPECT_EQ(tools::NameFixer::hasUndo(), pull.renamed > 0);
    }
}

TEST_F(RenameAwayTest, AnUndoEndsWhereTheFolderWentAndIsFinishedOnceItIsBack) {
    RenameRun run;
    ASSERT_TRUE(run.startRename(batch_));
    runToItsEnd(run);
    library::Library records;
    ASSERT_TRUE(records.load());
    tools::LibrarySnapshot check;
    ASSERT_TRUE(tools::storeRenamedRecords(records, run.toStore, &check));
    ASSERT_EQ(renamedTogether(), 3u);

    // The undo's changes: its mark, then per game, the last first, its line, its move, its
    // save's line and its save's move. The folder goes in the second game's move.
    pullBefore(6);
    ASSERT_TRUE(run.startUndo());
    runToItsEnd(run);
    EXPECT_TRUE(run.dataFolderAway);
    EXPECT_EQ(run.done, (std::vector<FixRename>{{folder, "gamma (USA).sfc", "gamma.sfc", false}}));
    EXPECT_TRUE(run.kept.empty());
    EXPECT_EQ(tools::renameRunToast(run),
              "Stopped: the data folder can't be reached. Restored 1 file names. The rest are "
              "restored once it is back");
    // The stopped undo is finished once the folder is back: the whole batch is back.
    finishOnceBack();
    EXPECT_EQ(renamedTogether(), 0u);
    EXPECT_FALSE(tools::NameFixer::hasUndo());
}

}  // namespace
