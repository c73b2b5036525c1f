#include "platform/folder_swap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/folder_trees.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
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
        if (platform::logFile) std::fclose(platform::logFile);
        platform::logFile = nullptr;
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

// What kills left of installs, among folders of the user's under the same names. The start-up
// repair moves and deletes only the folders the Store marked: an old folder moved aside goes
// back in place, or goes once the new one is in (which gives up its marker); a fresh copy goes;
// and so do the working folders in emulators/.quorvex. The user's folders under working names
// stay, each logged: a fresh name, an old one beside a folder of its name, one without; so do
// the kept extractor and the user's folders in the working place, one of them holding a folder
// the Store marked.
TEST_F(FolderSwap, TheStartUpRepairMovesAndDeletesOnlyTheFoldersTheStoreMarked) {
    ASSERT_TRUE(platform::makeFolderPath(data() + "/config/quorvex/logs", 0755));
    platform::openLog(data() + "/config/quorvex/logs");
    const std::string emulators = data() + "/emulators";
    const Tree users = {
        {".quorvex/mine/notes.txt", "mine"},     {".quorvex/mine/.qxwork-not/x", "mine too"},
        {".quorvex/kept/inner/.qxwork", ""},     {".quorvex/.qxwork", "a file, not a folder"},
        {".notes.qxnew/todo.txt", "the user's"}, {"mine/b.txt", "the user's"},
        {".mine.qxprev/a.txt", "the user's"},    {".photos.qxprev/p.jpg", "the user's"}};
    writeTree(emulators, users);
    writeTree(emulators, {{".emu.qxprev/emu", "old emu"},
                          {".emu.qxprev/.qxwork", ""},
                          {".emu.qxnew/emu", "half"},
                          {".emu.qxnew/.qxwork", ""},
                          {"done/done", "new done"},
                          {"done/.qxwork", ""},
                          {".done.qxprev/done", "old done"},
                          {".done.qxprev/.qxwork", ""},
                          {".other.qxnew/other", "half"},
                          {".other.qxnew/.qxwork", ""},
                          {".quorvex/other/.qxwork", ""},
                          {".quorvex/other/files/Other/other", "unpacked"},
                          {".quorvex/third/.qxwork", ""},
                          {".quorvex/third/download.zip", "cut short"},
                          {".quorvex/7zr.exe", "the extractor"}});
    platform::repairStoreInstalls();
    Tree left = users;
    left["emu/emu"] = "old emu";
    left["done/done"] = "new done";
    left[".quorvex/7zr.exe"] = "the extractor";
    EXPECT_EQ(qxtest::filesBelow(emulators), left);
    const std::string log = qxtest::readFile(data() + "/config/quorvex/logs/halvorn.log");
    for (const std::string name :
         {".notes.qxnew", ".mine.qxprev", ".photos.qxprev", ".quorvex/mine"}) {
        EXPECT_NE(log.find(platform::nativePath("sdmc:/emulators/" + name)), std::string::npos)
            << name << "\n"
            << log;
    }
}

// The user's links in an emulator's folder come through its update as the links they are, to
// outside the data folder, to a sibling folder or to nothing; what the new version brings under
// a link's name is not written through it.
TEST_F(FolderSwap, AnUpdateCarriesTheUsersLinksAsTheyAreAndWritesNothingThroughThem) {
    const std::string parent = data() + "/emulators";
    const std::string folder = parent + "/emu";
    writeTree(folder, {{"emu", "v1"}});
    writeTree(parent + "/sibling", {{"bios.bin", "bios"}});
    writeTree(root() + "/outside", {{"notes.txt", "outside"}});
    fs::create_directory_symlink("../sibling", folder + "/bios");
    fs::create_symlink(root() + "/outside/notes.txt", folder + "/notes.txt");
    fs::create_symlink("nowhere", folder + "/stale");
    writeTree(root() + "/unpacked",
              {{"emu", "v2"}, {"bios/bundled.bin", "bundled"}, {"notes.txt", "shipped notes"}});

    ASSERT_TRUE(platform::prepareFreshFolder(root() + "/unpacked", folder));
    ASSERT_TRUE(platform::swapFolderIn(folder));
    EXPECT_EQ(fs::read_symlink(folder + "/bios"), fs::path("../sibling"));
    EXPECT_EQ(fs::read_symlink(folder + "/notes.txt"), fs::path(root() + "/outside/notes.txt"));
    EXPECT_EQ(fs::read_symlink(folder + "/stale"), fs::path("nowhere"));
    EXPECT_EQ(qxtest::readFile(folder + "/emu"), "v2");
    EXPECT_EQ(qxtest::filesBelow(parent + "/sibling"), (Tree{{"bios.bin", "bios"}}));
    EXPECT_EQ(qxtest::readFile(root() + "/outside/notes.txt"), "outside");
}

}  // namespace
