/*
 * Runs store::installProgramFiles on archives built for each case and compares the app folder
 * before and after. The tests rely on an install in two stages: entries are first unpacked under
 * .qxtmp names and checked, then swapped in one by one, with a replaced file moved aside to
 * .qxold. A failure in either stage must leave the folder as it was, and a kill between swaps is
 * settled later from a journal. Test hooks stop the work at a chosen swap or journal step. They
 * are shared by the whole process, so they have to be cleared again.
 */
#include "store/update_installer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/folder_trees.h"
#include "platform/update_swap.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"

using namespace store;

namespace {

using updatetest::ArchiveEntry;
using updatetest::modeOf;
using updatetest::snapshot;
using updatetest::writeArchive;

class UpdateInstallerTest : public qxtest::FoldersTest {
protected:
    void TearDown() override {
        // A hook may capture a test's local variables by reference, so it must not outlive the
        // test, even one that an ASSERT ended early.
        store::setInstallSwapHookForTest({});
        platform::setSwapStepHookForTest({});
        qxtest::FoldersTest::TearDown();
    }
    std::string archive() const { return root() + "/download/update.zip"; }
    bool install(std::string& error) {
        // Starting from zero means that a 1.0 seen afterwards comes from this install and not from
        // an earlier one in the same test.
        progress = 0.0f;
        return store::installProgramFiles(archive(), error, progress);
    }
    // Temporary and moved-aside names left anywhere below the root (the app's parent too).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        // Folders are matched as well as files, so a folder that a test itself names .qxold shows
        // up in the result.
        for (const auto& item : std::filesystem::recursive_directory_iterator(root())) {
            const std::string name = item.path().filename().string();
            if (name.find(".qxtmp") != std::string::npos ||
                name.find(".qxold") != std::string::npos) {
                found.push_back(item.path().string());
            }
        }
        return found;
    }

    std::atomic<float> progress{0.0f};
};

TEST_F(UpdateInstallerTest, ChangedFilesAreReplacedAndTheRestIsLeftAsItIs) {
    qxtest::writeFile(app() + "/same.txt", "unchanged content");
    qxtest::writeFile(app() + "/readme.txt", "old readme");
    // A time far in the past: had the installer rewritten same.txt, even with equal content, the
    // file would carry today's time.
    const utimbuf old{1000000000, 1000000000};
    utime((app() + "/same.txt").c_str(), &old);
    const std::string big = updatetest::patterned(300000, 7);
    const std::string top = "Quorvex-Halvorn/";
    // Besides plain files, the entries cover a missing Unix mode, a name given twice, a bare
    // folder, paths that climb out or are absolute, names with a colon or a backslash, a symbolic
    // link (mode 0120777) and a file outside the expected top folder.
    writeArchive(archive(),
                 {
                     {"Quorvex-Halvorn/", "", false, 040755},
                     {top + "quorvex", "#!/bin/sh\necho 199\n", true, -1},  // no Unix mode
                     {top + "same.txt", "unchanged content", false, 0100644},
                     {top + "readme.txt", "new readme", true, 0100644},
                     {top + "sub/new.so", "library bytes", true, 0100644},
                     {top + "cores/runner", "runner", false, 0100755},
                     {top + "data/big.bin", big, true, 0100644},
                     {top + "dup.txt", "first", false, 0100644},
                     {top + "dup.txt", "second", false, 0100644},
                     {top + "folder/", "", false, 040755},
                     {top + "../outside.txt", "escaped", false, 0100644},
                     {top + root() + "/absolute.txt", "escaped", false, 0100644},
                     {root() + "/top-absolute.txt", "escaped", false, 0100644},
                     {top + "a:b", "x", false, 0100644},
                     {top + "a\\b", "x", false, 0100644},
                     {top + "link", root() + "/outside.txt", false, 0120777},
                     {"Other/x.so", "not ours", false, 0100644},
                 });

    std::string error;
    ASSERT_TRUE(install(error)) << error;
    EXPECT_EQ(progress.load(), 1.0f);

    EXPECT_EQ(qxtest::readFile(app() + "/quorvex"), "#!/bin/sh\necho 199\n");
    // Without a Unix mode in the archive the program still has to end up executable. Where a mode
    // is given it decides: 0100644 leaves no execute bit and 0100755 gives 0755.
    EXPECT_EQ(modeOf(app() + "/quorvex") & 0111, 0111u);
    EXPECT_EQ(qxtest::readFile(app() + "/readme.txt"), "new readme");
    EXPECT_EQ(qxtest::readFile(app() + "/readme.txt.qxold"), "old readme");
    EXPECT_EQ(modeOf(app() + "/readme.txt") & 0111, 0u);
    EXPECT_EQ(qxtest::readFile(app() + "/sub/new.so"), "library bytes");
    EXPECT_EQ(modeOf(app() + "/cores/runner"), 0755u);
    EXPECT_TRUE(qxtest::readFile(app() + "/data/big.bin") == big);
    // The later of two entries with the same name wins.
    EXPECT_EQ(qxtest::readFile(app() + "/dup.txt"), "second");

    struct stat status;
    ASSERT_EQ(stat((app() + "/same.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1000000000);
    EXPECT_FALSE(qxtest::pathExists(app() + "/same.txt.qxold"));

    // None of these may exist, neither outside the app folder nor inside it. The last one shows
    // that a folder entry alone creates nothing.
    for (const std::string& refused :
         {root() + "/outside.txt", root() + "/absolute.txt", root() + "/top-absolute.txt",
          app() + "/a:b", app() + "/a\\b", app() + "/link", app() + "/Other", app() + "/x.so",
          app() + "/folder"}) {
        EXPECT_FALSE(qxtest::pathExists(refused)) << refused;
    }
    // Only readme.txt had an old version that differed. New files have nothing to move aside,
    // same.txt was not touched, and the doubled dup.txt left no copy of its first content.
    EXPECT_EQ(leftovers(), std::vector<std::string>{app() + "/readme.txt.qxold"});
}

// The point of never writing a live file: a running program can't be opened for writing
// (ETXTBSY), but it can be moved aside while it runs.
TEST_F(UpdateInstallerTest, TheRunningProgramIsReplacedAndTheNewOneRuns) {
    std::filesystem::copy_file("/bin/sleep", app() + "/quorvex");
    writeArchive(archive(), {{"Quorvex-Halvorn/quorvex", "#!/bin/sh\necho started 199\n", true}});

    // The callback can run many times while the child lives. This flag keeps the install to a
    // single run, and later calls only repeat the signal.
    bool tried = false;
    bool installed = false;
    bool aliveAfter = false;
    std::string error;
    const qxtest::ChildResult old =
        qxtest::runChild({app() + "/quorvex", "30"}, {}, 60, "", [&](pid_t pid) {
            // Only once the child really runs the program file is that file "text busy".
            std::error_code ignored;
            const auto running =
                std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored);
            if (!tried && running == app() + "/quorvex") {
                tried = true;
                installed = install(error);
                // Signal 0 delivers nothing; it only asks whether the process is still there.
                aliveAfter = kill(pid, 0) == 0;
            }
            // Ends the 30-second sleep early, but not before the install was tried.
            if (tried) kill(pid, SIGTERM);
        });
    ASSERT_TRUE(installed) << error;
    EXPECT_TRUE(aliveAfter);
    // The old program ended by this test's signal, so having its file replaced did not bring it
    // down.
    EXPECT_EQ(old.signal, SIGTERM);

    const qxtest::ChildResult fresh = qxtest::runChild({app() + "/quorvex"});
    EXPECT_TRUE(fresh.exited && fresh.exitCode == 0) << fresh.output;
    EXPECT_EQ(fresh.output, "started 199\n");
    // The bytes of the running program were moved aside whole, and they stay there until the
    // clean-up below.
    EXPECT_TRUE(qxtest::readFile(app() + "/quorvex.qxold") == qxtest::readFile("/bin/sleep"));

    platform::removeOldFiles(app(), 0);
    EXPECT_FALSE(qxtest::pathExists(app() + "/quorvex.qxold"));
}

TEST_F(UpdateInstallerTest, ABrokenArchiveChangesNothing) {
    qxtest::writeFile(app() + "/quorvex", "old program");
    writeArchive(root() + "/good.zip", {{"Quorvex-Halvorn/quorvex", "new program", true}});
    const std::string good = qxtest::readFile(root() + "/good.zip");
    std::string badOffset = good;
    // The end record of a zip without a comment is its last 22 bytes, and bytes 16 to 19 of it
    // hold the directory's offset, lowest byte first. Setting the highest one to 0x7f gives an
    // offset of at least 0x7f000000, about 2.1 billion, far beyond this small file.
    badOffset[badOffset.size() - 22 + 19] = '\x7f';  // the directory's offset past the end

    struct Case {
        const char* what;
        std::string bytes;  // empty: no archive at all
        const char* error;
    };
    // The truncated archive loses its second half, and with it the directory, which a zip keeps at
    // its end. Only the missing file gets a message of its own.
    const Case cases[] = {
        {"missing", "", "can't open the download"},
        {"a few bytes", "PK\x05\x06", "the download is damaged"},
        {"no end record", std::string(4000, 'z'), "the download is damaged"},
        {"truncated", good.substr(0, good.size() / 2), "the download is damaged"},
        {"directory outside the file", badOffset, "the download is damaged"},
    };
    for (const Case& c : cases) {
        // Without this the archive of the row before would still be there for a row that wants
        // none.
        std::filesystem::remove(archive());
        if (!c.bytes.empty()) qxtest::writeFile(archive(), c.bytes);
        const auto before = snapshot(app());
        std::string error;
        EXPECT_FALSE(install(error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(snapshot(app()), before) << c.what;
    }
}

TEST_F(UpdateInstallerTest, AnArchiveWithALongCommentOrNothingForUsInstalls) {
    // 65535 bytes is the longest comment a zip can hold, so the end record starts 65557 bytes
    // before the end of the file and the search for it has to reach that far back.
    writeArchive(archive(), {{"Quorvex-Halvorn/notes.txt", "notes", false}}, 65535);
    std::string error;
    EXPECT_TRUE(install(error)) << error;
    EXPECT_EQ(qxtest::readFile(app() + "/notes.txt"), "notes");

    writeArchive(archive(), {{"Other/notes.txt", "other", false}});
    const auto before = snapshot(app());
    // An archive with no entry below the expected top folder counts as a success that changes
    // nothing, and progress still reaches 1.0.
    EXPECT_TRUE(install(error)) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(snapshot(app()), before);
}

// Entries named like the installer's working files can't mix up another entry's bytes, and a
// file never takes a folder's place (config/ holds the portable data).
TEST_F(UpdateInstallerTest, EntriesCanNeitherCollideWithWorkingNamesNorReplaceAFolder) {
    const std::string top = "Quorvex-Halvorn/";
    writeArchive(archive(), {{top + "x.qxtmp", "the other entry", false, 0100644},
                             {top + "x.qxtmp#tail", "cut at its NUL", false, 0100644},
                             {top + "x", "the right bytes", false, 0100644},
                             {top + "y.qxold", "old copy", false, 0100644},
                             {top + "z.qxtmp/inner", "inner", false, 0100644}});
    // A NUL in a name (which Python's writer won't store) would end the path the file system
    // sees at the working name.
    std::string bytes = qxtest::readFile(archive());
    for (size_t at = bytes.find("x.qxtmp#tail"); at != std::string::npos;
         at = bytes.find("x.qxtmp#tail", at)) {
        // "x.qxtmp" is seven characters long, so this overwrites the '#'. The name stands both
        // before the entry's data and in the directory, and the loop changes both so that they
        // agree. Its length stays the same, which keeps every offset in the archive valid. The
        // changed text no longer matches, so searching again from the same place moves on.
        bytes[at + 7] = '\0';
    }
    qxtest::writeFile(archive(), bytes);
    std::string error;
    ASSERT_TRUE(install(error)) << error;
    EXPECT_EQ(qxtest::readFile(app() + "/x"), "the right bytes");
    // Entries that use a working name are left out without failing the install, and x still gets
    // its own bytes.
    EXPECT_TRUE(leftovers().empty());

    qxtest::writeFile(app() + "/config/quorvex/settings.ini", "theme = night\n");
    std::filesystem::create_directories(root() + "/elsewhere");
    std::filesystem::create_symlink(root() + "/elsewhere", app() + "/linked");
    // One name is a real folder and the other a link to a folder; a file may replace neither. The
    // new a.txt comes first in the archive, so an unchanged snapshot also shows that no swap was
    // made before the refusal.
    for (const char* name : {"config", "linked"}) {
        writeArchive(archive(), {{top + "a.txt", "new a", false, 0100644},
                                 {top + name, "a file", false, 0100644}});
        const auto before = snapshot(app());
        EXPECT_FALSE(install(error)) << name;
        EXPECT_EQ(error, std::string("couldn't write ") + name);
        EXPECT_EQ(snapshot(app()), before) << name;
        EXPECT_TRUE(leftovers().empty()) << name;
    }
    EXPECT_EQ(qxtest::readFile(app() + "/config/quorvex/settings.ini"), "theme = night\n");

    // Nor can one entry's file be another's folder, however its name is spelt.
    writeArchive(archive(), {{top + "link", "a file", false, 0100644},
                             {top + ".//link/e", "inside it", false, 0100644}});
    const auto before = snapshot(app());
    EXPECT_FALSE(install(error));
    // ".//link/e" comes down to link/e, which needs link to be a folder while the other entry
    // makes it a file. That contradiction lies in the archive itself, so the message blames the
    // download and not a failed write.
    EXPECT_EQ(error, "the download is damaged");
    EXPECT_EQ(snapshot(app()), before);
    EXPECT_TRUE(leftovers().empty());
}

// A bad entry is found before any live file is touched: the files before it stay as they were.
TEST_F(UpdateInstallerTest, AnEntryThatFailsItsCheckLeavesTheOldProgram) {
    qxtest::writeFile(app() + "/a.txt", "old a");
    qxtest::writeFile(app() + "/quorvex", "old program");
    const std::string top = "Quorvex-Halvorn/";
    const std::string payload = updatetest::patterned(200000, 3);
    writeArchive(archive(), {{top + "a.txt", "new a", true},
                             {top + "quorvex", "new program", true},
                             {top + "sub/c.bin", payload, true},
                             {top + "d.txt", "new d", false}});
    std::string bytes = qxtest::readFile(archive());
    // The first match is the name in front of the entry's data, because the directory that repeats
    // it comes at the end of the archive. The compressed bytes start right after that name.
    const size_t name = bytes.find(top + "sub/c.bin");
    ASSERT_NE(name, std::string::npos);
    const size_t data = name + (top + "sub/c.bin").size();  // zipfile writes no extra field
    // Flipping some bits inside the compressed data leaves all names, sizes and offsets valid, so
    // the damage shows only when this entry is unpacked.
    bytes[data + 500] = static_cast<char>(bytes[data + 500] ^ 0x5a);
    qxtest::writeFile(archive(), bytes);

    const auto before = snapshot(app());
    std::string error;
    EXPECT_FALSE(install(error));
    // The message names the entry by its path in the app folder, without the archive's top folder.
    EXPECT_EQ(error, "couldn't write sub/c.bin");
    EXPECT_EQ(snapshot(app()), before);
    EXPECT_TRUE(leftovers().empty());
}

// When a swap fails halfway, the files already swapped are put back, the new ones removed.
TEST_F(UpdateInstallerTest, AFailedSwapPutsTheOldFilesBack) {
    qxtest::writeFile(app() + "/quorvex", "old program");
    qxtest::writeFile(app() + "/lib.so", "old library");
    // The plain ".qxold" name is held by a folder, so the library goes to the ticked name.
    qxtest::writeFile(app() + "/lib.so.qxold/keep", "in the way");
    const std::string top = "Quorvex-Halvorn/";
    writeArchive(archive(), {{top + "quorvex", "new program", true},
                             {top + "fresh.txt", "new file", false},
                             {top + "lib.so", "new library", true},
                             {top + "last.txt", "never reached", false}});
    std::vector<std::string> asked;
    // The hook is asked with each file's relative path just before its swap, and returning false
    // makes that swap fail. Refusing the last file means that three swaps have to be undone: two
    // replaced files and one new one.
    store::setInstallSwapHookForTest([&](const std::string& rel) {
        asked.push_back(rel);
        return rel != "last.txt";
    });

    const auto before = snapshot(app());
    std::string error;
    EXPECT_FALSE(install(error));
    EXPECT_EQ(error, "couldn't write last.txt");
    // Swaps follow the order of the archive, and last.txt was asked for but never put in place.
    EXPECT_EQ(asked, (std::vector<std::string>{"quorvex", "fresh.txt", "lib.so", "last.txt"}));
    EXPECT_EQ(snapshot(app()), before);
    // This is the folder the test made itself. Undoing the swaps removes the installer's own names
    // and leaves it alone.
    EXPECT_EQ(leftovers(), std::vector<std::string>{app() + "/lib.so.qxold"});

    // Without the failure the same archive installs, the library moved to its ticked name.
    store::setInstallSwapHookForTest({});
    EXPECT_TRUE(install(error)) << error;
    EXPECT_EQ(qxtest::readFile(app() + "/lib.so"), "new library");
    EXPECT_EQ(qxtest::readFile(app() + "/quorvex.qxold"), "old program");
    bool ticked = false;
    for (const auto& item : std::filesystem::directory_iterator(app())) {
        const std::string name = item.path().filename().string();
        // The ticked name isn't fixed, so the moved library is found by its prefix and its old
        // content.
        if (name.rfind("lib.so.", 0) == 0 && name != "lib.so.qxold" &&
            qxtest::readFile(item.path().string()) == "old library") {
            ticked = true;
        }
    }
    EXPECT_TRUE(ticked);
}

// The install killed (SIGKILL, in a child process) just before each file's swap, then the
// start-up clean-up: the program folder is the old program or the new one, whole.
TEST_F(UpdateInstallerTest, AKillDuringTheSwapLeavesTheOldOrTheNewProgram) {
    const std::string top = "Quorvex-Halvorn/";
    writeArchive(archive(), {{top + "quorvex", "new program", true},
                             {top + "lib.so", "new library", true},
                             {top + "fresh.txt", "new file", false},
                             {top + "same.txt", "same", false}});
    const std::map<std::string, std::string> oldFiles = {
        {"quorvex", "old program"}, {"lib.so", "old library"}, {"same.txt", "same"}};
    std::map<std::string, std::string> newFiles = oldFiles;
    // same.txt has equal content in both versions, so three files differ, one for each round of
    // the loop below.
    newFiles["quorvex"] = "new program";
    newFiles["lib.so"] = "new library";
    newFiles["fresh.txt"] = "new file";
    const auto asFound = [this] {
        std::map<std::string, std::string> found;
        for (const auto& [path, content] : snapshot(app())) {
            // Paths relative to the app folder make the snapshot comparable with the two maps. Any
            // extra file left behind makes it differ from both.
            found[std::filesystem::relative(path, app()).string()] = content;
        }
        return found;
    };
    for (int kill = 0; kill < 3; ++kill) {
        std::filesystem::remove_all(app());
        for (const auto& [rel, content] : oldFiles) qxtest::writeFile(app() + "/" + rel, content);
        // SIGKILL can't be caught, so the install has to die in a process of its own. The hook is
        // set in the child's memory only and doesn't reach the parent.
        const pid_t child = fork();
        if (child == 0) {
            int asked = 0;
            store::setInstallSwapHookForTest([&](const std::string&) {
                // Here kill is the loop's counter, not the system call. With 1, the first call
                // passes and quorvex is swapped, then the child dies with lib.so still to do: a
                // mix of old and new that the clean-up has to resolve.
                if (asked++ == kill) raise(SIGKILL);
                return true;
            });
            std::string error;
            install(error);
            // Leaves without running the rest of the tests a second time in the child. Getting
            // here means the kill never came, and the WIFSIGNALED check then fails.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << kill;

        // The clean-up that start-up runs. It may go back or finish the swap, so both outcomes are
        // accepted, but never a mix.
        platform::removeOldProgramFiles(app(), data());
        const auto found = asFound();
        EXPECT_TRUE(found == oldFiles || found == newFiles) << "killed before file " << kill;
        EXPECT_TRUE(leftovers().empty()) << kill;
    }
}

// A swap journal left by a kill is followed before the next install reuses the working names;
// one that can't be followed stops the install with everything kept.
TEST_F(UpdateInstallerTest, AnEarlierSwapLeftByAKillIsFinishedBeforeTheNextInstall) {
    // Builds the state between the two renames of one swap: the old a.txt is moved aside, the new
    // one still has its working name, and no a.txt exists. The journal's "forward" says that the
    // swap is to be completed.
    const auto leaveHalfSwap = [this] {
        qxtest::writeFile(app() + "/a.txt.qxold", "old a");
        qxtest::writeFile(app() + "/a.txt.qxtmp", "new a");
        qxtest::writeFile(app() + "/" + platform::kUpdateSwapJournal,
                          "forward\na.txt\ta.txt.qxold\n");
    };
    writeArchive(archive(), {{"Quorvex-Halvorn/b.txt", "new b", false}});
    leaveHalfSwap();
    // Makes the first step of following the journal fail. The install must then stop before it
    // unpacks b.txt, with both copies of a.txt and the journal still there.
    platform::setSwapStepHookForTest([] { return false; });
    const auto before = snapshot(app());
    std::string error;
    EXPECT_FALSE(install(error));
    platform::setSwapStepHookForTest({});
    EXPECT_EQ(error, "couldn't write quorvex-update.qxswap");
    EXPECT_EQ(snapshot(app()), before);

    ASSERT_TRUE(install(error)) << error;
    // The archive holds only b.txt, so this content can only come from finishing the earlier swap.
    EXPECT_EQ(qxtest::readFile(app() + "/a.txt"), "new a");
    EXPECT_EQ(qxtest::readFile(app() + "/b.txt"), "new b");
    EXPECT_FALSE(qxtest::pathExists(app() + "/a.txt.qxtmp"));
    EXPECT_FALSE(qxtest::pathExists(app() + "/" + platform::kUpdateSwapJournal));
}

TEST_F(UpdateInstallerTest, ProgressRisesToOne) {
    std::vector<ArchiveEntry> entries;
    // Twelve files of 150000 bytes, 1.8 million in all, give the watcher time to catch values
    // between 0 and 1.
    for (int i = 0; i < 12; ++i) {
        entries.push_back(
            {"Quorvex-Halvorn/part" + std::to_string(i), updatetest::patterned(150000, i), true});
    }
    writeArchive(archive(), entries);
    std::vector<float> seen;
    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        // Starting below any real value means that the first reading is recorded even when it is
        // 0.
        float last = -1.0f;
        while (!finished) {
            const float now = progress.load();
            if (now != last) seen.push_back(last = now);
        }
    });
    std::string error;
    const bool installed = install(error);
    // Must come before the ASSERT below: leaving the test with the thread still running and not
    // joined would end the whole process. After the join, seen can be read without a lock.
    finished = true;
    watcher.join();
    ASSERT_TRUE(installed) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    // The watcher may miss steps, so only the order is checked and not particular values.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
}

}  // namespace
