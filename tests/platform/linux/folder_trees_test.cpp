/*
 * Builds small real trees of files, links and permission bits, runs the platform's copy, delete,
 * search, prune and recycle functions on them, then reads the disk to see what is left. The
 * fixture supplies root(), app() and data(), and a path starting with "sdmc:/" stands for one
 * under data(). Files placed outside the tree under test show that links were not followed out of
 * it. Where permission bits matter, the call runs in a forked child without root power, and the
 * parent inspects the result afterwards.
 */
#include "platform/folder_trees.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/platform_names.h"
#include "tests/support/test_folders.h"

namespace fs = std::filesystem;

namespace {

using qxtest::pathExists;
using qxtest::readFile;
using qxtest::writeFile;

// Runs a check in a child process that has no root power over permission bits (tests may
// run as root, which would ignore 0555 folders and 0000 files): the tree is handed to an
// unprivileged user first. True when the check returned true.
bool unprivileged(const std::string& tree, const std::function<bool()>& check) {
    // The change of user can't be undone, so it happens in a child and the test process keeps its
    // own rights. What the check does on disk stays, but changes it makes to captured variables
    // are lost: only the exit code comes back.
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            const uid_t nobody = 65534;
            // lchown changes a link itself. Plain chown would follow it and hand over the target,
            // which may lie outside the tree.
            lchown(tree.c_str(), nobody, nobody);
            for (const auto& entry : fs::recursive_directory_iterator(tree)) {
                lchown(entry.path().c_str(), nobody, nobody);
            }
            // The group goes first: after setuid the process no longer has the right to change its
            // group. Exit code 2 keeps a check from running with root power, and the parent reads
            // it as false.
            if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        }
        // _exit leaves without running the exit handlers and stream flushes the child inherited
        // from the test program.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads the bits of a link itself rather than its target's, and includes setuid, setgid and
// sticky. A missing path gives 0, the same as a file with no bits set.
unsigned modeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Looks for the mark anywhere in the path, so a file inside a temporary folder counts too.
bool anyTemporaryLeft(const std::string& tree) {
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        if (entry.path().string().find(".qxtmp") != std::string::npos) return true;
    }
    return false;
}

class FolderTrees : public qxtest::FoldersTest {};

TEST_F(FolderTrees, DeleteTreeRemovesLinksWithoutEnteringThem) {
    const std::string outside = root() + "/outside";
    writeFile(outside + "/precious.txt", "keep");
    const std::string tree = data() + "/tree";
    writeFile(tree + "/a/b/file.txt", "x");
    fs::create_directory_symlink(outside, tree + "/a/to-outside");
    fs::create_symlink(outside + "/precious.txt", tree + "/file-link");
    // The target does not exist, so a check that follows links would take this entry for missing
    // and leave it, and the folder could then not be removed.
    fs::create_symlink(tree + "/gone", tree + "/dangling");

    EXPECT_TRUE(platform::deleteTree(tree));
    EXPECT_FALSE(pathExists(tree));
    EXPECT_EQ(readFile(outside + "/precious.txt"), "keep");

    // A link given as the tree itself is removed as a link.
    fs::create_directory_symlink(outside, data() + "/link");
    EXPECT_TRUE(platform::deleteTree(data() + "/link"));
    EXPECT_EQ(readFile(outside + "/precious.txt"), "keep");
    EXPECT_FALSE(platform::deleteTree(data() + "/missing"));
}

TEST_F(FolderTrees, DeleteTreeOpensUpFoldersWithoutWritePermission) {
    const std::string tree = root() + "/tree";
    writeFile(tree + "/locked/inner/file.txt", "x");
    chmod((tree + "/locked/inner/file.txt").c_str(), 0444);
    chmod((tree + "/locked/inner").c_str(), 0555);
    chmod((tree + "/locked").c_str(), 0500);
    // Removing an entry needs write permission on the folder that holds it, not on the file. The
    // obstacles are therefore inner (0555) and locked (0500), not the 0444 file. All of root() is
    // handed over because tree itself is an entry of root().
    EXPECT_TRUE(unprivileged(root(), [&] { return platform::deleteTree(tree); }));
    EXPECT_FALSE(pathExists(tree));
}

TEST_F(FolderTrees, CopyTreeKeepNeverOverwritesAndCopiesOnlyLinksThatStayInside) {
    const std::string source = app() + "/data";
    writeFile(source + "/config/quorvex/systems.ini", "shipped");
    writeFile(source + "/config/quorvex/fonts/a.ttf", "font");
    writeFile(source + "/tools/run", "#!/bin/sh\n");
    chmod((source + "/tools/run").c_str(), 0755);
    writeFile(root() + "/outside.txt", "secret");
    fs::create_symlink("../config/quorvex/fonts/a.ttf", source + "/tools/font-link");
    fs::create_symlink("../../outside.txt", source + "/up-link");
    // Refused although its target is in the tree: an absolute target would tie the copy to the
    // source folder.
    fs::create_symlink(source + "/tools/run", source + "/absolute-link");
    fs::create_directory_symlink("..", source + "/tools/top");  // the tree's own top: inside
    // Read as text, tools/top/../outside.txt shrinks to tools/outside.txt, which is inside. On
    // disk top leads to the tree's top and ".." then leaves it, so links on the way have to be
    // resolved before judging.
    fs::create_symlink("top/../outside.txt", source + "/tools/chain");  // through it: outside
    writeFile(data() + "/config/quorvex/systems.ini", "mine");

    platform::copyTreeKeep(source, data());
    // The user's file wins over the shipped one, while its missing neighbours are still filled in.
    EXPECT_EQ(readFile(data() + "/config/quorvex/systems.ini"), "mine");
    EXPECT_EQ(readFile(data() + "/config/quorvex/fonts/a.ttf"), "font");
    EXPECT_EQ(modeOf(data() + "/tools/run"), 0755u);
    EXPECT_EQ(fs::read_symlink(data() + "/tools/font-link"), "../config/quorvex/fonts/a.ttf");
    EXPECT_EQ(fs::read_symlink(data() + "/tools/top"), "..");
    EXPECT_FALSE(pathExists(data() + "/up-link"));
    EXPECT_FALSE(pathExists(data() + "/absolute-link"));
    EXPECT_FALSE(pathExists(data() + "/tools/chain"));
    EXPECT_FALSE(anyTemporaryLeft(data()));

    // Nothing is replaced on a second copy either, a link included.
    writeFile(source + "/config/quorvex/fonts/a.ttf", "new font");
    // The source link now points to another target that is also inside the tree, so only the link
    // already in the copy can keep it from being taken over.
    fs::remove(source + "/tools/font-link");
    fs::create_symlink("run", source + "/tools/font-link");
    platform::copyTreeKeep(source, data());
    EXPECT_EQ(readFile(data() + "/config/quorvex/fonts/a.ttf"), "font");
    EXPECT_EQ(fs::read_symlink(data() + "/tools/font-link"), "../config/quorvex/fonts/a.ttf");

    // The top of the copy may itself be a link (a data folder linked into the app folder).
    fs::create_directory_symlink(source, app() + "/linked-data");
    platform::copyTreeKeep(app() + "/linked-data", root() + "/via-link");
    EXPECT_EQ(readFile(root() + "/via-link/config/quorvex/systems.ini"), "shipped");
    EXPECT_EQ(fs::read_symlink(root() + "/via-link/tools/top"), "..");
}

TEST_F(FolderTrees, CopyTreeReplaceOverwritesReadOnlyFilesAndReportsUnreadableOnes) {
    const std::string source = root() + "/source";
    const std::string target = root() + "/target";
    writeFile(source + "/bin/emu", "new");
    chmod((source + "/bin/emu").c_str(), 0755);
    writeFile(source + "/bin/unreadable", "x");
    // Only root can read a file with mode 0000, which is why the copy below must run unprivileged
    // for this to fail.
    chmod((source + "/bin/unreadable").c_str(), 0000);
    writeFile(source + "/z/later.txt", "later");
    writeFile(target + "/bin/emu", "old");
    chmod((target + "/bin/emu").c_str(), 0444);

    // One unreadable file makes the result false but does not end the walk: emu is replaced and
    // z/later.txt still arrives.
    EXPECT_FALSE(unprivileged(root(), [&] { return platform::copyTreeReplace(source, target); }));
    EXPECT_EQ(readFile(target + "/bin/emu"), "new");
    // The bits come from the source (0755), not from the 0444 file that was replaced.
    EXPECT_EQ(modeOf(target + "/bin/emu"), 0755u);
    EXPECT_EQ(readFile(target + "/z/later.txt"), "later");  // the walk went on
    EXPECT_FALSE(pathExists(target + "/bin/unreadable"));
    EXPECT_FALSE(anyTemporaryLeft(target));

    // The parent may still change this file: either it is root, or no hand-over took place and it
    // remains the owner.
    chmod((source + "/bin/unreadable").c_str(), 0644);
    EXPECT_TRUE(unprivileged(root(), [&] { return platform::copyTreeReplace(source, target); }));
    EXPECT_FALSE(platform::copyTreeReplace(root() + "/missing", target));
}

// A folder the user made read-only keeps its bits through an update's carry, and the new
// version's files still go into it.
TEST_F(FolderTrees, AReadOnlyFolderIsCarriedAsItIsAndTheNewVersionStillFillsIt) {
    const std::string old = root() + "/old";
    const std::string fresh = root() + "/fresh";
    writeFile(old + "/manual/mine.txt", "mine");
    chmod((old + "/manual").c_str(), 0555);
    writeFile(root() + "/release/manual/guide.txt", "guide");

    // Both steps run in one child, the carry first, so the release's files meet a manual folder
    // that is already 0555. The second step has to get guide.txt into it without write permission
    // and leave the bits as they were.
    EXPECT_TRUE(unprivileged(root(), [&] {
        return platform::copyTreeCarry(old, fresh) &&
               platform::copyTreeReplace(root() + "/release", fresh);
    }));
    EXPECT_EQ(modeOf(fresh + "/manual"), 0555u);
    EXPECT_EQ(readFile(fresh + "/manual/mine.txt"), "mine");
    EXPECT_EQ(readFile(fresh + "/manual/guide.txt"), "guide");
    EXPECT_FALSE(anyTemporaryLeft(fresh));
}

TEST_F(FolderTrees, CopyTreeCreatesTheTargetsParents) {
    writeFile(root() + "/unpacked/emu/emu.bin", "e");
    // The contents of the source land directly in the target, so emu.bin ends up in new/emu and
    // not in new/emu/emu. Here "new" does not exist beforehand.
    EXPECT_TRUE(platform::copyTree(root() + "/unpacked/emu", "sdmc:/emulators/new/emu"));
    EXPECT_EQ(readFile(data() + "/emulators/new/emu/emu.bin"), "e");
    EXPECT_TRUE(platform::copyTree("sdmc:/emulators/new", "sdmc:/emulators/copy"));
    EXPECT_EQ(readFile(data() + "/emulators/copy/emu/emu.bin"), "e");
}

// The ending must match in case, stand at the very end and have something before it. Depth counts
// the folders below the start: d1/d2/d3/d4 is four and still cleared, d5 is one too deep.
TEST_F(FolderTrees, RemoveOldFilesClearsQxoldFilesDownToFourLevels) {
    const struct {
        const char* path;
        bool removed;
    } cases[] = {
        {"quorvex.qxold", true},
        {"lib.so.123456.qxold", true},
        {"x.qxold", true},
        {".qxold", false},
        {"a.QXOLD", false},
        {"a.qxold.txt", false},
        {"d1/d2/d3/d4/deep.qxold", true},
        {"d1/d2/d3/d4/d5/deeper.qxold", false},
        {"folder.qxold/inner.qxold", true},
    };
    for (const auto& c : cases) writeFile(app() + "/" + c.path, "x");
    writeFile(root() + "/outside/o.qxold", "x");
    fs::create_directory_symlink(root() + "/outside", app() + "/linked");

    platform::removeOldFiles(app(), 0);
    for (const auto& c : cases) EXPECT_EQ(!pathExists(app() + "/" + c.path), c.removed) << c.path;
    // Only files are removed: a folder with the ending is walked like others and stays, even once
    // it is empty.
    EXPECT_TRUE(pathExists(app() + "/folder.qxold"));
    EXPECT_TRUE(pathExists(root() + "/outside/o.qxold"));
}

TEST_F(FolderTrees, RemoveOldProgramFilesLeavesTheDataFoldersOwnFoldersInPortableMode) {
    // The third entry has a config folder too, but below data/. Only folders at the top of the
    // data folder are spared, so this one is cleared.
    const char* const programFiles[] = {"quorvex.qxold", "cores/pellion.1.qxold",
                                        "data/config/quorvex/systems.ini.qxold", "lib/a.so.qxold"};
    const char* const dataFiles[] = {"config/quorvex/x.qxold", "roms/gba/game.gba.qxold",
                                     "emulators/e/e.qxold", "retroarch/r.qxold",
                                     "switch/dolphin/d.qxold"};
    const auto lay = [&](const std::string& folder) {
        for (const char* file : programFiles) writeFile(folder + "/" + file, "x");
        for (const char* file : dataFiles) writeFile(folder + "/" + file, "x");
    };

    // Portable: the app folder is the data folder, also when named through a link.
    lay(app());
    fs::create_directory_symlink(app(), root() + "/linked-app");
    // The two arguments differ as text yet name one folder, so the comparison has to see through
    // the link. Otherwise the user's files under config, roms and the rest would be deleted.
    platform::removeOldProgramFiles(app(), root() + "/linked-app");
    for (const char* file : programFiles) EXPECT_FALSE(pathExists(app() + "/" + file)) << file;
    for (const char* file : dataFiles) EXPECT_TRUE(pathExists(app() + "/" + file)) << file;

    // A data folder of its own: the program's folder is walked whole.
    lay(data());
    // The roles are swapped here: data() plays the program's folder and app() the data folder. The
    // same names that were spared above now get no protection.
    platform::removeOldProgramFiles(data(), app());
    for (const char* file : programFiles) EXPECT_FALSE(pathExists(data() + "/" + file)) << file;
    for (const char* file : dataFiles) EXPECT_FALSE(pathExists(data() + "/" + file)) << file;
}

TEST_F(FolderTrees, MoveAsideForUpdate) {
    const std::string file = app() + "/quorvex";
    platform::moveAsideForUpdate(file);  // missing: nothing happens
    EXPECT_FALSE(pathExists(file + ".qxold"));

    writeFile(file, "v1");
    // A leftover from an earlier update is replaced: afterwards the .qxold file holds v1, and v0
    // is gone.
    writeFile(file + ".qxold", "v0");
    platform::moveAsideForUpdate(file);
    EXPECT_FALSE(pathExists(file));
    EXPECT_EQ(readFile(file + ".qxold"), "v1");

    // A name that can't be taken over (a folder that is not empty): the tick name instead.
    writeFile(app() + "/lib.so", "v1");
    // A file can't be renamed over a folder, so the plain .qxold name is blocked.
    writeFile(app() + "/lib.so.qxold/inside", "x");
    platform::moveAsideForUpdate(app() + "/lib.so");
    EXPECT_FALSE(pathExists(app() + "/lib.so"));
    int ticked = 0;
    // The number in the new name can't be known beforehand, so the folder is searched for it.
    for (const auto& entry : fs::directory_iterator(app())) {
        const std::string name = entry.path().filename().string();
        // "lib.so." has 7 characters and ".qxold" 6, so a size above 13 means at least one
        // character between them.
        if (name.rfind("lib.so.", 0) == 0 && name != "lib.so.qxold" && name.size() > 13 &&
            name.compare(name.size() - 6, 6, ".qxold") == 0) {
            ++ticked;
            EXPECT_EQ(readFile(entry.path().string()), "v1");
            // Everything between must be digits: in lib.so.123.qxold, 16 long, the first non-digit
            // from position 7 is at 10, which is 16 - 6.
            EXPECT_EQ(name.find_first_not_of("0123456789", 7), name.size() - 6) << name;
        }
    }
    // Without this count the test would pass even if no such file had been made.
    EXPECT_EQ(ticked, 1);
}

TEST_F(FolderTrees, FindFolderWithFileLooksDownToFourLevels) {
    writeFile(root() + "/top/emu.AppImage", "x");
    writeFile(root() + "/four/a/b/c/d/bin/emu", "x");
    writeFile(root() + "/five/a/b/c/d/e/bin/emu", "x");
    // Here bin/emu is a folder, and only a file of that name counts as a find.
    fs::create_directories(root() + "/folder/a/bin/emu");
    EXPECT_EQ(platform::findFolderWithFile(root() + "/top", "emu.AppImage", 0), root() + "/top");
    // The result is the folder the relative path starts from, so it ends in d and not in bin. That
    // is four folders below the start, the deepest still searched.
    EXPECT_EQ(platform::findFolderContaining(root() + "/four", "bin/emu"),
              root() + "/four/a/b/c/d");
    EXPECT_EQ(platform::findFolderContaining(root() + "/five", "bin/emu"), "");
    EXPECT_EQ(platform::findFolderContaining(root() + "/folder", "bin/emu"), "");
    writeFile(data() + "/downloads/x/emu", "x");
    EXPECT_EQ(platform::findFolderContaining("sdmc:/downloads", "emu"), data() + "/downloads/x");
}

TEST_F(FolderTrees, FindCoreDllPrefersOurCoresAndTriesDebiansLast) {
    const std::string suffix = platform::kLibretroSuffix;
    writeFile(data() + "/emulators/retroarch/cores/snes9x" + suffix, "r");
    EXPECT_EQ(platform::findCoreDll("snes9x"),
              data() + "/emulators/retroarch/cores/snes9x" + suffix);
    // The retroarch copy stays in place, so finding this one proves the order and not just the
    // presence.
    writeFile(data() + "/emulators/pellion/cores/snes9x" + suffix, "p");
    EXPECT_EQ(platform::findCoreDll("snes9x"), data() + "/emulators/pellion/cores/snes9x" + suffix);
    const std::string debian = std::string(platform::kDebianLibretroFolder) + "/mgba" + suffix;
    // Depends on the machine: the system's core is checked only where that package is installed.
    if (pathExists(debian)) {
        EXPECT_EQ(platform::findCoreDll("mgba"), debian);
    }
    for (const char* refused : {"", "../pellion/cores/snes9x", "a\\b", "no-such-core"}) {
        EXPECT_EQ(platform::findCoreDll(refused), "") << refused;
    }
}

TEST_F(FolderTrees, DataFolderOperationsRefuseEverythingOutsideIt) {
    // Shares every character of the data folder's path as a prefix, so a comparison without a
    // separator at the end would let it through.
    writeFile(data() + "X/sibling.txt", "x");
    writeFile(root() + "/outside/file.txt", "x");
    writeFile(data() + "/emulators/x/file.txt", "x");
    writeFile(root() + "/DATA/emulators/x/file.txt", "x");
    fs::create_directory_symlink(root() + "/outside", data() + "/link");
    // Should a refusal fail, the item must not land in the real Trash of whoever runs this.
    setenv("XDG_DATA_HOME", (root() + "/xdg").c_str(), 1);
    // Covers the data folder itself in several spellings, a path with ".." even though it leads
    // back inside, a sibling, a path that leaves through a link, and a folder that differs in
    // letter case.
    const std::string refused[] = {
        "sdmc:",
        "sdmc:/",
        data(),
        data() + "/",
        "sdmc:/emulators/x/../x",
        data() + "X/sibling.txt",
        root() + "/outside",
        "sdmc:/link/file.txt",
        root() + "/DATA/emulators/x",
    };
    for (const std::string& path : refused) {
        // The deletion's outcome is judged by the files checked after the loop, the recycling also
        // by its result.
        platform::deleteTreeInData(path);
        EXPECT_FALSE(platform::recycleInData(path)) << path;
    }
    EXPECT_TRUE(pathExists(data() + "/emulators/x/file.txt"));
    EXPECT_TRUE(pathExists(data() + "X/sibling.txt"));
    EXPECT_TRUE(pathExists(root() + "/outside/file.txt"));
    EXPECT_TRUE(pathExists(root() + "/DATA/emulators/x/file.txt"));
    // The trash would be created here, so its absence shows that nothing was moved.
    EXPECT_FALSE(pathExists(root() + "/xdg"));
    unsetenv("XDG_DATA_HOME");

    // The folder refused above when spelled with ".." is accepted when named plainly, and its
    // parent stays.
    platform::deleteTreeInData("sdmc:/emulators/x");
    EXPECT_FALSE(pathExists(data() + "/emulators/x"));
    EXPECT_TRUE(pathExists(data() + "/emulators"));
}

TEST_F(FolderTrees, PruneToPlainTreeKeepsOnlyFilesAndFolders) {
    const std::string outside = root() + "/outside";
    writeFile(outside + "/precious.txt", "keep");
    const std::string tree = data() + "/files";
    writeFile(tree + "/Emu-1.0/emu", "12345");
    writeFile(tree + "/Emu-1.0/lib/a.so", "abc");
    writeFile(tree + "/readme", "xy");
    // Setuid, setgid and write for everyone are all to go: 06777 becomes 0755.
    chmod((tree + "/Emu-1.0/emu").c_str(), 06777);
    fs::create_symlink(outside + "/precious.txt", tree + "/Emu-1.0/passwd");
    fs::create_directory_symlink(outside, tree + "/Emu-1.0/lib/out");
    // Even a link that stays inside the tree is removed, unlike in copyTreeKeep.
    fs::create_symlink("emu", tree + "/Emu-1.0/inside-link");
    ASSERT_EQ(mkfifo((tree + "/pipe").c_str(), 0644), 0);
    // A folder the archive left unreadable is opened up and looked into.
    writeFile(tree + "/closed/hidden-link-target", "z");
    fs::create_symlink(outside, tree + "/closed/link");
    // Comes last, because without root power nothing could be added to the folder afterwards.
    chmod((tree + "/closed").c_str(), 0);

    // The result is the bytes of the files that stay: emu 5, a.so 3, readme 2 and
    // hidden-link-target 1, so 11. Links and the pipe add nothing.
    EXPECT_EQ(platform::pruneToPlainTree(tree), 5 + 3 + 2 + 1);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        // Cuts off the tree's own path and marks folders with a slash, so an entry of the wrong
        // kind shows up in the comparison.
        left.push_back(entry.path().string().substr(tree.size()) +
                       (entry.is_directory() ? "/" : ""));
    }
    // Folder iteration has no defined order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"/Emu-1.0/", "/Emu-1.0/emu", "/Emu-1.0/lib/",
                                              "/Emu-1.0/lib/a.so", "/closed/",
                                              "/closed/hidden-link-target", "/readme"}));
    EXPECT_EQ(modeOf(tree + "/Emu-1.0/emu"), 0755u);
    EXPECT_EQ(readFile(outside + "/precious.txt"), "keep");
    // -1 tells a missing tree apart from a byte count.
    EXPECT_EQ(platform::pruneToPlainTree(data() + "/missing"), -1);
}

// The spellings with ".." are refused although they lead to folders that exist. Both would take
// x/file.txt along, so its survival is checked at the end.
TEST_F(FolderTrees, RecyclePathRefusesTheRootAndClimbingPaths) {
    writeFile(root() + "/x/file.txt", "x");
    for (const std::string& path :
         {std::string(), std::string("/"), std::string("///"), std::string("relative/x"),
          root() + "/x/../x", root() + "/x/..", root() + "/missing"}) {
        EXPECT_FALSE(platform::recyclePath(path)) << path;
    }
    EXPECT_TRUE(pathExists(root() + "/x/file.txt"));
}

}  // namespace
