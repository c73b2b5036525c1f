// Rename all's Undo as a background job, stopped in a game's move: it ends once that game and
// its save are back, the rest stays renamed as the batch of the next undo, which brings them
// back too; and the messages of stopped runs.
#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "library/play_records.h"
#include "tests/support/name_fixer_fixture.h"
#include "tools/rename_run.h"

using tools::FixRename;
using tools::RenameRun;
using tools::RenameRunKind;

namespace {

using namespace std::chrono_literals;

class RenameRunTest : public qxtest::NameFixerTest {
protected:
    void TearDown() override {
        tools::setRenameStepHookForTest({});
        qxtest::NameFixerTest::TearDown();
    }
    std::string save(const std::string& stem) const {
        return data() + "/retroarch/saves/" + stem + ".srm";
    }
    // Each game under one name with its save and play record: whether that is its new name.
    bool renamed(const FixRename& rename) {
        const std::string stem = tools::fileStem(rename.from);
        const bool isNew = qxtest::pathExists(local(rename.to));
        const std::string name = isNew ? rename.to : rename.from;
        EXPECT_EQ(qxtest::readFile(local(name)), stem + " bytes") << name;
        EXPECT_FALSE(qxtest::pathExists(local(isNew ? rename.from : rename.to))) << name;
        EXPECT_EQ(qxtest::readFile(save(tools::fileStem(name))), stem + " save") << name;
        library::Library saved;
        EXPECT_TRUE(saved.load());
        EXPECT_EQ(saved.entries[folder + "/" + name].plays, 3) << name;
        return isNew;
    }
};

TEST_F(RenameRunTest, AStoppedUndoEndsWithTheGameItIsMovingAndTheNextUndoRestoresTheRest) {
    std::vector<FixRename> batch;
    library::Library library;
    for (const std::string stem : {"alpha", "beta", "gamma"}) {
        writeGame(stem + ".sfc", stem + " bytes");
        qxtest::writeFile(save(stem), stem + " save");
        library.entries[folder + "/" + stem + ".sfc"].plays = 3;
        batch.push_back({folder, stem + ".sfc", stem + " (USA).sfc", false});
    }
    ASSERT_TRUE(library.save());
    RenameRun run;
    ASSERT_TRUE(run.startRename(batch));
    run.join();
    ASSERT_TRUE(run.takeFinished());
    EXPECT_EQ(run.done, batch);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(tools::renameRunToast(run), "Renamed 3 files. Undo is in Settings");
    ASSERT_TRUE(tools::storeRenamedRecords(library, run.done));

    // The undo's changes on its worker: its mark, then each game's line and move and its
    // save's line and move, the last game first. It is held in the first game's move.
    std::binary_semaphore reached{0}, proceed{0};
    const std::thread::id caller = std::this_thread::get_id();
    int steps = 0;
    tools::setRenameStepHookForTest([&] {
        if (std::this_thread::get_id() == caller || steps++ != 2) return;
        reached.release();
        EXPECT_TRUE(proceed.try_acquire_for(60s));
    });
    ASSERT_TRUE(run.startUndo());
    ASSERT_TRUE(reached.try_acquire_for(60s));
    EXPECT_EQ(run.total, 3);
    EXPECT_EQ(tools::renameRunProgress(run), "Restoring\xE2\x80\xA6");
    run.stop();
    EXPECT_TRUE(run.running);
    proceed.release();
    run.join();
    ASSERT_TRUE(run.takeFinished());
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.done, (std::vector<FixRename>{{folder, "gamma (USA).sfc", "gamma.sfc", false}}));
    EXPECT_EQ(tools::renameRunToast(run), "Stopped. Restored 1 file names. Undo restores the rest");
    ASSERT_TRUE(tools::storeRenamedRecords(library, run.done));
    EXPECT_TRUE(renamed(batch[0]));
    EXPECT_TRUE(renamed(batch[1]));
    EXPECT_FALSE(renamed(batch[2]));
    library::Library nextStart;
    EXPECT_TRUE(tools::finishInterruptedRenames(nextStart).empty());

    tools::setRenameStepHookForTest({});
    ASSERT_TRUE(run.startUndo());
    run.join();
    ASSERT_TRUE(run.takeFinished());
    EXPECT_EQ(tools::renameRunToast(run), "Restored 2 file names");
    ASSERT_TRUE(tools::storeRenamedRecords(library, run.done));
    for (const FixRename& rename : batch) EXPECT_FALSE(renamed(rename));
    EXPECT_FALSE(tools::NameFixer::hasUndo());
}

TEST_F(RenameRunTest, ARunStoppedBeforeItsFirstGameSaysNothingWasDone) {
    RenameRun run;
    run.stopped = true;
    run.kind = RenameRunKind::Rename;
    EXPECT_EQ(tools::renameRunToast(run), "Stopped: no files were renamed");
    run.kind = RenameRunKind::Undo;
    EXPECT_EQ(tools::renameRunToast(run), "Stopped: no file names were restored");
    run.kind = RenameRunKind::Rename;
    run.done = {{folder, "a.sfc", "A.sfc", false}};
    EXPECT_EQ(tools::renameRunToast(run), "Stopped. Renamed 1 files. Undo is in Settings");
}

}  // namespace
