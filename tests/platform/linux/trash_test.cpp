#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include "platform/folder_trees.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace fs = std::filesystem;

namespace {

using qxtest::pathExists;
using qxtest::readFile;
using qxtest::writeFile;

// Each test gets its own home trash through XDG_DATA_HOME.
class Trash : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        xdg_ = root() + "/xdg";
        setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        FoldersTest::TearDown();
    }
    std::string trash() const { return xdg_ + "/Trash"; }
    // What trash-cli (an independent reader of the same layout) lists.
    std::string trashList() const {
        const qxtest::ChildResult listed =
            qxtest::runChild({"/usr/bin/trash-list"}, {{"XDG_DATA_HOME", xdg_}});
        EXPECT_TRUE(listed.exited) << listed.output;
        return listed.output;
    }

    std::string xdg_;
};

TEST_F(Trash, FilesAndFoldersGoToTheTrashWithTheirOriginalPaths) {
    const std::string file = data() + "/roms/gba/a b%ü.txt";
    writeFile(file, "game");
    writeFile(data() + "/emulators/old emu/bin/run", "emu");

    EXPECT_TRUE(platform::recyclePath(file));
    EXPECT_TRUE(platform::recycleInData("sdmc:/emulators/old emu/"));
    EXPECT_FALSE(pathExists(file));
    EXPECT_FALSE(pathExists(data() + "/emulators/old emu"));
    EXPECT_EQ(readFile(trash() + "/files/a b%ü.txt"), "game");
    EXPECT_EQ(readFile(trash() + "/files/old emu/bin/run"), "emu");

    const std::string info = readFile(trash() + "/info/a b%ü.txt.trashinfo");
    EXPECT_EQ(info.rfind(
                  "[Trash Info]\nPath=" + platform::percentEncodePath(file) + "\nDeletionDate=", 0),
              0u)
        << info;
    EXPECT_NE(platform::percentEncodePath(file).find("/a%20b%25%C3%BC.txt"), std::string::npos);
    EXPECT_EQ(platform::percentEncodePath("/a-b_c.~d/e"), "/a-b_c.~d/e");

    const std::string listed = trashList();
    EXPECT_NE(listed.find(" " + file + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + data() + "/emulators/old emu\n"), std::string::npos) << listed;
}

TEST_F(Trash, ANameAlreadyInTheTrashGetsANumber) {
    for (const char* folder : {"/one", "/two", "/three"}) {
        writeFile(data() + folder + "/save.srm", folder);
        ASSERT_TRUE(platform::recyclePath(data() + folder + "/save.srm")) << folder;
    }
    EXPECT_EQ(readFile(trash() + "/files/save.srm"), "/one");
    EXPECT_EQ(readFile(trash() + "/files/save.srm.2"), "/two");
    EXPECT_EQ(readFile(trash() + "/files/save.srm.3"), "/three");
    // A name held in files/ without an info file is not overwritten either.
    writeFile(trash() + "/files/lost.txt", "older");
    writeFile(data() + "/lost.txt", "newer");
    ASSERT_TRUE(platform::recyclePath(data() + "/lost.txt"));
    EXPECT_EQ(readFile(trash() + "/files/lost.txt"), "older");
    EXPECT_EQ(readFile(trash() + "/files/lost.txt.2"), "newer");
    EXPECT_FALSE(pathExists(trash() + "/info/lost.txt.trashinfo"));

    const std::string listed = trashList();
    for (const char* folder : {"/one", "/two", "/three"}) {
        EXPECT_NE(listed.find(" " + data() + folder + "/save.srm\n"), std::string::npos) << listed;
    }
}

TEST_F(Trash, AnItemIsNeverDeletedWhenTheTrashCannotTakeIt) {
    writeFile(root() + "/not-a-folder", "x");
    setenv("XDG_DATA_HOME", (root() + "/not-a-folder/xdg").c_str(), 1);
    writeFile(data() + "/keep.txt", "keep");
    EXPECT_FALSE(platform::recyclePath(data() + "/keep.txt"));
    EXPECT_EQ(readFile(data() + "/keep.txt"), "keep");
}

TEST_F(Trash, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    struct stat shm, here;
    if (stat("/dev/shm", &shm) != 0 || stat(root().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    }
    char pattern[] = "/dev/shm/qx-trash-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string folder = pattern;
    const std::string topTrash = "/dev/shm/.Trash-" + std::to_string(getuid());
    const bool hadTopTrash = pathExists(topTrash);
    const std::string name = fs::path(folder).filename().string() + "-item";
    writeFile(folder + "/" + name, "far");

    EXPECT_TRUE(platform::recyclePath(folder + "/" + name));
    EXPECT_FALSE(pathExists(folder + "/" + name));
    EXPECT_EQ(readFile(topTrash + "/files/" + name), "far");
    EXPECT_TRUE(pathExists(topTrash + "/info/" + name + ".trashinfo"));
    EXPECT_FALSE(pathExists(trash() + "/info/" + name + ".trashinfo"));

    fs::remove(topTrash + "/files/" + name);
    fs::remove(topTrash + "/info/" + name + ".trashinfo");
    if (!hadTopTrash) platform::deleteTree(topTrash);
    rmdir(folder.c_str());
}

}  // namespace
