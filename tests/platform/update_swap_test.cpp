#include "platform/update_swap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/folder_trees.h"
#include "tests/support/test_folders.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

// A name the journal must escape: a tab and a line end where the file system allows them, and
// a '%' that reads like an escape everywhere.
#ifdef _WIN32
const std::string oddName = "odd %09 name.txt";
#else
const std::string oddName = "odd\tname\n%09.txt";
#endif

// A program folder in the middle of an update: three changed files (one of them the program,
// one below a folder, one with a name the journal must escape), a file the update adds, one
// it leaves alone, and a stale ".qxold" from an older update in the way.
struct Fixture {
    std::string folder;
    std::vector<platform::SwapFile> files;

    static Tree oldTree() {
        return {{"quorvex", "old program"},
                {"lib/a.so", "old library"},
                {oddName, "old odd"},
                {"keep.txt", "untouched"}};
    }
    static Tree newTree() {
        return {{"quorvex", "new program"},
                {"lib/a.so", "new library"},
                {oddName, "new odd"},
                {"fresh.txt", "added"},
                {"keep.txt", "untouched"}};
    }

    explicit Fixture(const std::string& where) : folder(where) {
        fs::remove_all(folder);
        for (const auto& [rel, content] : oldTree()) qxtest::writeFile(folder + "/" + rel, content);
        qxtest::writeFile(folder + "/lib/a.so.qxold", "stale");
        for (const std::string& rel :
             {std::string("quorvex"), std::string("lib/a.so"), oddName, std::string("fresh.txt")}) {
            qxtest::writeFile(folder + "/" + rel + ".qxtmp", newTree()[rel]);
            const bool old = oldTree().count(rel) != 0;
            files.push_back({rel, old ? platform::freeAsideName(folder, rel) : ""});
        }
    }
};

class UpdateSwap : public qxtest::FoldersTest {
protected:
    void TearDown() override {
        platform::setSwapStepHookForTest({});
        qxtest::FoldersTest::TearDown();
    }
    // The hook stops the work at its step `stopAt` (counted from 0); -1 lets it run. Returns
    // whether the stop was reached.
    std::function<bool()> stopAt(int step, bool& reached) {
        reached = false;
        auto count = std::make_shared<int>(0);
        return [count, step, &reached] {
            if ((*count)++ != step) return true;
            reached = true;
            return false;
        };
    }
};

// A kill at any step of a swap (one that completes, and one whose last file fails and goes
// back), then another kill at any step of the start-up repair, then a whole start: the folder
// holds the old files or the new ones, nothing half, no working file left.
TEST_F(UpdateSwap, AKillAtEveryStepOfTheSwapAndOfItsRepairLeavesOldOrNew) {
    for (const bool lastFails : {false, true}) {
        bool swapStopped = true;
        for (int k = 0; swapStopped; ++k) {
            bool repairStopped = true;
            for (int j = 0; repairStopped; ++j) {
                const std::string where = "lastFails " + std::to_string(lastFails) + ", kill " +
                                          std::to_string(k) + ", repair kill " + std::to_string(j);
                Fixture fixture(app());
                platform::setSwapStepHookForTest(stopAt(k, swapStopped));
                const size_t result = platform::swapUpdateFiles(
                    app(), fixture.files,
                    [&](size_t i) { return !lastFails || i + 1 < fixture.files.size(); });
                if (!swapStopped) {
                    EXPECT_EQ(result, lastFails ? fixture.files.size() - 1 : fixture.files.size())
                        << where;
                }
                platform::setSwapStepHookForTest(stopAt(j, repairStopped));
                platform::finishUpdateSwap(app());
                platform::setSwapStepHookForTest({});
                platform::removeOldProgramFiles(app(), data());

                const Tree tree = qxtest::filesBelow(app());
                const bool isNew = tree == Fixture::newTree();
                EXPECT_TRUE(isNew || tree == Fixture::oldTree()) << where;
                if (!swapStopped) {
                    EXPECT_EQ(isNew, !lastFails) << where;
                }
                if (!swapStopped || !repairStopped) break;
            }
            if (!swapStopped) break;
        }
    }
}

TEST_F(UpdateSwap, TheOldFilesStayUntilTheSwapIsComplete) {
    Fixture fixture(app());
    qxtest::writeFile(app() + "/stray.bin.qxtmp", "a killed unpacking");
    ASSERT_EQ(platform::swapUpdateFiles(app(), fixture.files, {}), fixture.files.size());
    EXPECT_FALSE(qxtest::pathExists(app() + "/" + platform::kUpdateSwapJournal));
    EXPECT_EQ(qxtest::readFile(app() + "/quorvex.qxold"), "old program");
    // The stale copy in the plain name's way was deleted, so the library's old file has it.
    EXPECT_EQ(qxtest::readFile(app() + "/lib/a.so.qxold"), "old library");

    // While a journal stays (here its repair is stopped at once), every working file stays.
    Fixture stuck(data() + "/stuck");
    bool stopped = false;
    platform::setSwapStepHookForTest(stopAt(3, stopped));
    platform::swapUpdateFiles(stuck.folder, stuck.files, {});
    ASSERT_TRUE(stopped);
    platform::setSwapStepHookForTest([] { return false; });
    platform::removeOldProgramFiles(stuck.folder, data());
    EXPECT_TRUE(qxtest::pathExists(stuck.folder + "/" + platform::kUpdateSwapJournal));
    EXPECT_TRUE(qxtest::pathExists(stuck.folder + "/quorvex.qxold"));
    EXPECT_TRUE(qxtest::pathExists(stuck.folder + "/lib/a.so.qxtmp"));
    platform::setSwapStepHookForTest({});
    platform::removeOldProgramFiles(stuck.folder, data());
    EXPECT_EQ(qxtest::filesBelow(stuck.folder), Fixture::newTree());

    platform::removeOldProgramFiles(app(), data());
    EXPECT_EQ(qxtest::filesBelow(app()), Fixture::newTree());
}

}  // namespace
