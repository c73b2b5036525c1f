#include "platform/folder_swap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/update_swap.h"
#include "tests/support/test_folders.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

void writeTree(const std::string& folder, const Tree& tree) {
    for (const auto& [rel, content] : tree) qxtest::writeFile(folder + "/" + rel, content);
}

class FolderSwap : public qxtest::FoldersTest {
protected:
    void TearDown() override {
        platform::setSwapStepHookForTest({});
        qxtest::FoldersTest::TearDown();
    }
};

// An emulator's folder updated from an unpacked tree, stopped (as by a kill) before each step
// of the copy and the swap, then the start-up repair: the folder is the old one or the new one
// (the user's own file kept in both), and no working folder is left.
TEST_F(FolderSwap, AStopAtEveryStepLeavesTheOldFolderOrTheNewOne) {
    const std::string parent = data() + "/emulators";
    const std::string folder = parent + "/emu";
    const Tree oldTree = {{"emu", "v1"}, {"lib/core.dat", "core 1"}, {"user.ini", "mine"}};
    const Tree update = {{"emu", "v2"}, {"lib/core.dat", "core 2"}, {"lib/extra.dat", "new"}};
    Tree newTree = update;
    newTree["user.ini"] = "mine";
    for (const bool firstInstall : {false, true}) {
        bool stopped = true;
        for (int step = 0; stopped; ++step) {
            const std::string where =
                "first install " + std::to_string(firstInstall) + ", step " + std::to_string(step);
            fs::remove_all(parent);
            fs::remove_all(root() + "/unpacked");
            writeTree(root() + "/unpacked", update);
            fs::create_directories(parent);
            if (!firstInstall) writeTree(folder, oldTree);
            stopped = false;
            int count = 0;
            platform::setSwapStepHookForTest([&] {
                if (count++ != step) return true;
                stopped = true;
                return false;
            });
            const bool placed = platform::prepareFreshFolder(root() + "/unpacked", folder) &&
                                platform::swapFolderIn(folder);
            platform::setSwapStepHookForTest({});
            if (!stopped) {
                EXPECT_TRUE(placed) << where;
            }
            platform::finishFolderSwaps(parent);

            const Tree before = firstInstall ? Tree() : oldTree;
            const Tree after = firstInstall ? update : newTree;
            const Tree found = fs::exists(folder) ? qxtest::filesBelow(folder) : Tree();
            EXPECT_TRUE(found == before || found == after) << where;
            if (!stopped) {
                EXPECT_EQ(found, after) << where;
            }
            std::vector<std::string> names;
            for (const auto& item : fs::directory_iterator(parent)) {
                names.push_back(item.path().filename().string());
            }
            EXPECT_EQ(names, (found.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"emu"}))
                << where;
        }
    }
}

// What kills left of three installs: one stopped between the swap's renames, one while its
// fresh copy was made, one while it downloaded. The start-up repair puts the first folder back
// and leaves no working folder; the kept extractor stays.
TEST_F(FolderSwap, TheStartUpRepairFinishesTheSwapsAndRemovesEveryWorkingFolder) {
    const std::string emulators = data() + "/emulators";
    writeTree(emulators, {{".emu.qxprev/emu", "old emu"},
                          {".other.qxnew/other", "half"},
                          {".quorvex/other/files/Other/other", "unpacked"},
                          {".quorvex/third/download.zip", "cut short"},
                          {".quorvex/7zr.exe", "the extractor"}});
    platform::repairStoreInstalls();
    EXPECT_EQ(qxtest::filesBelow(emulators),
              (Tree{{"emu/emu", "old emu"}, {".quorvex/7zr.exe", "the extractor"}}));
}

}  // namespace
