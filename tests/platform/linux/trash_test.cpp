/*
 * Moves real files with platform::recyclePath and recycleInData and reads back what lands in the
 * trash's files and info folders. The fixture points XDG_DATA_HOME into the test's temporary
 * folder, which keeps the home trash apart from the user's. Items on another file system are
 * followed to the .Trash-<uid> folder at the top of that system, using /dev/shm and a tmpfs
 * mounted for the test. Failed moves must leave the item where it was.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/folder_trees.h"
#include "tests/support/child_process.h"
#include "tests/support/linux/private_mount_namespace.h"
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
        // The child gets XDG_DATA_HOME explicitly, so it reads the same trash that the test has
        // just filled.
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
    // Takes the sdmc:/ form of a path, which stands for the data folder, and a slash at the end
    // that must not show up in the recorded path.
    EXPECT_TRUE(platform::recycleInData("sdmc:/emulators/old emu/"));
    EXPECT_FALSE(pathExists(file));
    EXPECT_FALSE(pathExists(data() + "/emulators/old emu"));
    EXPECT_EQ(readFile(trash() + "/files/a b%ü.txt"), "game");
    EXPECT_EQ(readFile(trash() + "/files/old emu/bin/run"), "emu");

    const std::string info = readFile(trash() + "/info/a b%ü.txt.trashinfo");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The date's value changes with each run and is left out.
    EXPECT_EQ(info.rfind(
                  "[Trash Info]\nPath=" + platform::percentEncodePath(file) + "\nDeletionDate=", 0),
              0u)
        << info;
    // The space becomes %20, the percent sign %25 and the two UTF-8 bytes of ü become %C3%BC,
    // while slashes stay as they are.
    EXPECT_NE(platform::percentEncodePath(file).find("/a%20b%25%C3%BC.txt"), std::string::npos);
    EXPECT_EQ(platform::percentEncodePath("/a-b_c.~d/e"), "/a-b_c.~d/e");

    const std::string listed = trashList();
    // The blank before the path and the newline after it make the match cover the whole path, not
    // just a part of a longer one.
    EXPECT_NE(listed.find(" " + file + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + data() + "/emulators/old emu\n"), std::string::npos) << listed;
}

TEST_F(Trash, ANameAlreadyInTheTrashGetsANumber) {
    for (const char* folder : {"/one", "/two", "/three"}) {
        // The folder's name is also the content, which shows below which of the three files got
        // which number.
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
    // An info file under the plain name would tie the older file to the newer one's path.
    EXPECT_FALSE(pathExists(trash() + "/info/lost.txt.trashinfo"));

    const std::string listed = trashList();
    for (const char* folder : {"/one", "/two", "/three"}) {
        EXPECT_NE(listed.find(" " + data() + folder + "/save.srm\n"), std::string::npos) << listed;
    }
}

TEST_F(Trash, AnItemIsNeverDeletedWhenTheTrashCannotTakeIt) {
    writeFile(root() + "/not-a-folder", "x");
    // No folder can be made below a regular file, not even by root, so creating the trash fails
    // whatever the user's rights.
    setenv("XDG_DATA_HOME", (root() + "/not-a-folder/xdg").c_str(), 1);
    writeFile(data() + "/keep.txt", "keep");
    EXPECT_FALSE(platform::recyclePath(data() + "/keep.txt"));
    EXPECT_EQ(readFile(data() + "/keep.txt"), "keep");
}

TEST_F(Trash, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    struct stat shm, here;
    // Equal device numbers mean one file system, and then the item would go to the home trash
    // instead.
    if (stat("/dev/shm", &shm) != 0 || stat(root().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    }
    char pattern[] = "/dev/shm/qx-trash-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the array must be writable and is
    // copied only afterwards.
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string folder = pattern;
    const std::string topTrash = "/dev/shm/.Trash-" + std::to_string(getuid());
    // Noted before the move, which may create the folder. A trash the user already had there must
    // outlive the test.
    const bool hadTopTrash = pathExists(topTrash);
    // The random part of the folder's name keeps the item from meeting a namesake in that shared
    // trash, where it would get a number and the paths below would miss it.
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

// A file system of its own, as a USB stick is: a tmpfs mounted for the length of a scope in a
// private mount namespace of the test's thread, so that nothing of it reaches the machine's own.
class OwnFileSystem {
public:
    explicit OwnFileSystem(const std::string& folder) : folder_(folder) {
        fs::create_directories(folder);
        // The namespace member is declared first and so already exists when the mount is made. The
        // folder has to be there before it can serve as a mount point.
        mounted_ = namespace_.ready() && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~OwnFileSystem() {
        // Runs before the namespace member is destroyed. MNT_DETACH takes the mount out of the
        // tree even if something still has a file open on it.
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    OwnFileSystem(const OwnFileSystem&) = delete;
    OwnFileSystem& operator=(const OwnFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    bool refused() const { return namespace_.refused(); }
    std::string why() const {
        return namespace_.ready() ? "the tmpfs mount failed" : namespace_.why();
    }
    bool makeReadOnly() {
        // A remount changes the existing mount, so source and type are ignored and can be null.
        return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    }

private:
    qxtest::PrivateMountNamespace namespace_;
    std::string folder_;
    bool mounted_ = false;
};

// The check agrees with the move: where it says the drive keeps no Trash, the move fails and
// the item stays; where it says there is one, the move works.
TEST_F(Trash, ADriveWithoutATrashOfOursIsToldBeforeAnyMove) {
    // The home trash's own file system has it, made or not.
    writeFile(data() + "/home.gba", "home");
    EXPECT_TRUE(platform::driveHasTrash(data() + "/home.gba"));

    const std::string stick = root() + "/stick";
    // Leaves scope at the end of the test body, so the drive is unmounted before TearDown removes
    // the folders around it.
    OwnFileSystem drive(stick);
    // A refused namespace only skips the test; a mount that fails inside a working one is an
    // error.
    if (drive.refused()) GTEST_SKIP() << drive.why();
    ASSERT_TRUE(drive.mounted()) << drive.why();
    const std::string game = stick + "/usb game.gba";
    const std::string ownTrash = stick + "/.Trash-" + std::to_string(getuid());
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool hasTrash;
    } cases[] = {
        {"a .Trash-<uid> that is a file", [&] { writeFile(ownTrash, "not a folder"); }, false},
        {"someone else's .Trash-<uid>",
         [&] {
             fs::create_directories(ownTrash);
             // The name still carries our uid but the owner differs, so a check of the name alone
             // would wrongly accept this folder.
             ASSERT_EQ(chown(ownTrash.c_str(), getuid() + 4242, getgid()), 0);
         },
         false},
        {"no .Trash-<uid> yet, the top folder lets us make it", [] {}, true},
        {"our own .Trash-<uid>", [&] { fs::create_directories(ownTrash); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears a file, a folder or nothing alike, so no case inherits the trash of the one
        // before.
        fs::remove_all(ownTrash);
        // Written anew each time, since a case that has a trash moves the item away.
        writeFile(game, "usb");
        c.arrange();
        EXPECT_EQ(platform::driveHasTrash(game), c.hasTrash);
        EXPECT_EQ(platform::recyclePath(game), c.hasTrash);
        EXPECT_EQ(pathExists(game), !c.hasTrash);
    }
    // A drive mounted read-only has no room for a Trash either.
    fs::remove_all(ownTrash);
    writeFile(game, "usb");
    // The item has to be in place by now, as nothing can be written after the remount.
    ASSERT_TRUE(drive.makeReadOnly());
    EXPECT_FALSE(platform::driveHasTrash(game));
    EXPECT_FALSE(platform::recyclePath(game));
    EXPECT_EQ(readFile(game), "usb");
}

}  // namespace
