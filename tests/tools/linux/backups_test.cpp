/*
 * Runs real backups of a temporary data folder and checks the zip archives, the messages and the
 * folder they leave behind. Tests on the fixture write save, state and settings files, pin the
 * clock, start a tools::Backups object, join it, and then read the archive back with Python, unzip
 * or bsdtar. The pinned clock decides the archive's name and the test for whether a backup is due,
 * so it has to be set before the call that reads it. A hook in the worker thread lets some tests
 * delete a file or hold the worker at a known point. Rotation, failed writes, leftover working
 * files and the wording of names and messages are covered as well.
 */
#include "tools/backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <sstream>

#include "library/unix_time.h"
#include "platform/file_walk.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/linux/refused_writes.h"
#include "tests/support/test_folders.h"

using namespace tools;

namespace {

// 2024-03-05 14:07:00 UTC.
const int32_t marchFifth = 1709647620;

// Python's zipfile checks every member's CRC, then prints one line per member: whether its
// bytes equal those of the same name below the data folder, and the name.
const char* const pythonReader = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print('bad', z.testzip())
for info in z.infolist():
    same = z.read(info) == open(sys.argv[2] + '/' + info.filename, 'rb').read()
    print(int(same), info.filename)
)";

struct ArchiveView {
    bool sound = false;               // testzip() found nothing wrong
    std::vector<std::string> names;   // in archive order
    std::vector<std::string> differ;  // members whose bytes are not the source file's
    // The reader's raw text, kept so that a failed check can print it.
    std::string output;
};

// Turns the Python script's output into a view. The script compares with the files as they are now
// below dataFolder, so a save changed after the backup shows up in differ. If Python stops
// part-way, for instance because a source file is gone, names holds just what was printed before
// that.
ArchiveView readArchive(const std::string& archive, const std::string& dataFolder) {
    const qxtest::ChildResult result =
        qxtest::runChild({"/usr/bin/python3", "-c", pythonReader, archive, dataFolder});
    ArchiveView view;
    view.output = result.output;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "bad None") {
            // The line "bad None" is printed before the members are compared, so it proves nothing
            // about the rest of the run. The exit code is needed too, or a script that died later
            // would still count as sound.
            view.sound = result.exited && result.exitCode == 0;
        } else if (line.size() > 2 && (line[0] == '0' || line[0] == '1') && line[1] == ' ') {
            // A member line is one digit, a space and the name, so "1 retroarch/a" gives
            // "retroarch/a". Names may contain spaces, which is why the line is cut at a fixed
            // place and not split.
            view.names.push_back(line.substr(2));
            if (line[0] == '0') view.differ.push_back(line.substr(2));
        }
    }
    return view;
}

// Asks for both a zero exit code and unzip's closing sentence, and hands back the output so that
// the caller can print it on failure.
bool unzipFindsNoErrors(const std::string& archive, std::string& output) {
    const qxtest::ChildResult result = qxtest::runChild({"/usr/bin/unzip", "-t", archive});
    output = result.output;
    return result.exited && result.exitCode == 0 &&
           result.output.find("No errors detected") != std::string::npos;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Each character
// takes the low eight bits of one generator value. Such data hardly compresses, which the
// full-disk test relies on to get past its size limit.
std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Sets the access and modification times alike, in whole seconds. A failed ASSERT returns from
// this helper only; the calling test is marked as failed but goes on.
void setModified(const std::string& path, time_t when) {
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Gives each test a data folder that plays the part of sdmc:/, a fixed UTC clock, and short ways
// to write files and to name archives.
class BackupsTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        // Archive names are made from local time, so the zone is fixed before the clock is.
        // tzset() makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        setClock(marchFifth);
    }
    void TearDown() override {
        // Hooks installed by tests capture local variables by reference, so one left in place
        // would point at dead objects when the next test starts a backup.
        tools::setBackupWorkerHookForTest({});
        library::setUnixClockForTest({});
        qxtest::FoldersTest::TearDown();
    }

    // Safe only while no backup runs: the worker reads the clock.
    void setClock(int32_t now) {
        // The time is captured by value because the function outlives this call.
        library::setUnixClockForTest([now] { return now; });
    }
    // Writes a fixture below the data folder and returns its sdmc:/ path.
    std::string put(const std::string& relative, const std::string& content) {
        qxtest::writeFile(data() + "/" + relative, content);
        return "sdmc:/" + relative;
    }
    // Six is the length of "sdmc:/", so "sdmc:/config/a" becomes the data folder followed by
    // "/config/a". A path without that prefix would be cut in the wrong place.
    std::string local(const std::string& sdmcPath) { return data() + "/" + sdmcPath.substr(6); }
    std::string backups() { return data() + "/config/quorvex/backups"; }
    std::string archive(const std::string& name) { return backups() + "/" + name; }
    // An archive of earlier runs (its contents don't matter to the rotation).
    void putArchive(const std::string& name) {
        qxtest::writeFile(archive(name), "older archive " + name);
    }
    std::vector<std::string> folderEntries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted to make them comparable
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs one backup to its end and returns its message. After join() the worker must have
    // cleared running and set finished, whether the backup succeeded or not. The checks are EXPECT
    // because ASSERT can't be used in a function that returns a value. The local object hides the
    // fixture's backups() here.
    std::string runBackup(bool automatic = false) {
        tools::Backups backups;
        backups.start(automatic);
        backups.join();
        EXPECT_FALSE(backups.running.load());
        EXPECT_TRUE(backups.finished.load());
        return backups.message();
    }
};

// Fills each folder and each single file of the set, adds files that must stay out, and checks the
// count, the bytes and the order of the archive.
TEST_F(BackupsTest, ArchiveHoldsTheWholeSetInItsOrder) {
    put("config/quorvex/saves/Super Mario World.srm", randomBytes(8192, 1));
    put("config/quorvex/saves/gba/Metroid Fusion.sav", std::string(65536, 'm'));
    // Names ending in .tmp or .part are files still being written, and they are left out even
    // inside a saves folder.
    put("config/quorvex/saves/half.srm.tmp", "being written");
    put("config/quorvex/saves/download.part", "partial");
    put("config/quorvex/states/Zelda.state1", randomBytes(30000, 2));
    put("config/quorvex/engine/options.cfg", "video_scale = 3\n");
    put("config/quorvex/cheats/snes/Super Mario World.cht", "cheats = 1\n");
    put("retroarch/saves/Pokemon Emerald.srm", randomBytes(131072, 3));
    // An empty file still belongs to the set: it is counted and gets a member of length zero.
    put("retroarch/states/Pokemon Emerald.state", "");
    put("config/quorvex/library.tsv", "#key\tfav\nsdmc:/roms/snes/smw.sfc\t1\n");
    put("config/quorvex/settings.ini", "media = true\n");
    put("config/quorvex/systems.ini", "[snes]\n");
    put("config/quorvex/library-snapshot.tsv", "#path\tsize\n");
    put("config/quorvex/store-installed.tsv", "#id\tversion\n");
    // Not part of the set.
    put("config/quorvex/account.ini", "# signed in\n");
    put("config/quorvex/journal/smw/note.txt", "beat world 3");
    put("config/quorvex/backups/notes.txt", "mine");
    // A listed record that is a folder is not a file of the set.
    std::filesystem::create_directories(data() + "/config/quorvex/store-installed.tsv.d");

    tools::Backups backups;
    backups.start(false);
    backups.join();
    // Twelve is two saves, one state, one engine file, one cheat, two files below retroarch and
    // the five single files.
    EXPECT_EQ(backups.message(), "Backed up 12 files (saves, states and settings)");
    EXPECT_EQ(backups.total.load(), 12);
    EXPECT_EQ(backups.done.load(), 12);
    EXPECT_FALSE(backups.automatic);

    const std::string written = archive("quorvex-backup-20240305-1407.zip");
    ASSERT_TRUE(qxtest::pathExists(written));
    // The working file carries the archive's name plus ".tmp" and must be gone once the archive is
    // complete.
    EXPECT_FALSE(qxtest::pathExists(written + ".tmp"));
    std::string unzipOutput;
    EXPECT_TRUE(unzipFindsNoErrors(written, unzipOutput)) << unzipOutput;

    const ArchiveView view = readArchive(written, data());
    ASSERT_TRUE(view.sound) << view.output;
    EXPECT_TRUE(view.differ.empty()) << view.output;
    // A copy is sorted, because view.names has to keep the archive's order for the check of the
    // groups further down.
    std::vector<std::string> sorted = view.names;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::string> expected = {
        "config/quorvex/cheats/snes/Super Mario World.cht",
        "config/quorvex/engine/options.cfg",
        "config/quorvex/library-snapshot.tsv",
        "config/quorvex/library.tsv",
        "config/quorvex/saves/Super Mario World.srm",
        "config/quorvex/saves/gba/Metroid Fusion.sav",
        "config/quorvex/settings.ini",
        "config/quorvex/states/Zelda.state1",
        "config/quorvex/store-installed.tsv",
        "config/quorvex/systems.ini",
        "retroarch/saves/Pokemon Emerald.srm",
        "retroarch/states/Pokemon Emerald.state",
    };
    EXPECT_EQ(sorted, expected) << view.output;

    // The folders come first, in their fixed order, then the five files in theirs.
    const std::vector<std::string> groups = {
        "config/quorvex/saves/",
        "config/quorvex/states/",
        "config/quorvex/engine/",
        "config/quorvex/cheats/",
        "retroarch/saves/",
        "retroarch/states/",
        "config/quorvex/library.tsv",
        "config/quorvex/settings.ini",
        "config/quorvex/systems.ini",
        "config/quorvex/library-snapshot.tsv",
        "config/quorvex/store-installed.tsv",
    };
    // Each name is mapped to the index of its group, and that index may stay equal or rise but not
    // fall. A state (1) after a file of retroarch/saves (4) would fail. The order inside one
    // folder is left open. A name outside the groups is already ruled out by the comparison with
    // the expected list.
    int previous = -1;
    for (const std::string& name : view.names) {
        int group = -1;
        for (size_t i = 0; i < groups.size(); ++i) {
            // None of the groups is a prefix of another, so at most one of them matches a name and
            // the loop needs no break.
            if (name.compare(0, groups[i].size(), groups[i]) == 0) group = static_cast<int>(i);
        }
        EXPECT_GE(group, previous) << name;
        previous = group;
    }
}

// Each reader extracts the whole archive into its own folder under a UTF-8 locale.
const struct {
    // Used both as the trace label and as the ending of the target folder's name, so it has to be
    // unique in the table.
    const char* reader;
    // "ARCHIVE" and "TARGET" are placeholders that the test swaps for real paths. They are matched
    // as whole arguments, since the readers want them in different positions.
    std::vector<std::string> argv;  // the archive and the target folder follow
} extractors[] = {
    {"unzip", {"/usr/bin/unzip", "-q", "ARCHIVE", "-d", "TARGET"}},
    {"bsdtar", {"/usr/bin/bsdtar", "-x", "-f", "ARCHIVE", "-C", "TARGET"}},
    {"zipfile",
     {"/usr/bin/python3", "-c",
      "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])", "ARCHIVE",
      "TARGET"}},
};

// The relative paths of every file below `folder`, each with whether its bytes are those of
// the file of that name below `source`.
std::map<std::string, bool> filesBelow(const std::string& folder, const std::string& source) {
    // A map makes the result independent of the order of the walk, and a single comparison then
    // finds missing, extra and altered files alike.
    std::map<std::string, bool> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Extracting creates the parent folders too; they are skipped so that the result lists
        // files alone.
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        files[name] =
            qxtest::readFile(entry.path().string()) == qxtest::readFile(source + "/" + name);
    }
    return files;
}

// Two of the three names hold UTF-8 bytes outside ASCII. Each reader has to recreate them byte for
// byte, because the extracted files are looked up under the same names in the data folder.
TEST_F(BackupsTest, ExtractsUnderItsOwnNamesWithUnzipBsdtarAndPython) {
    const std::vector<std::pair<std::string, std::string>> saves = {
        {"retroarch/saves/\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88\xE3\x83\xA2\xE3\x83\xB3"
         "\xE3\x82\xB9\xE3\x82\xBF\xE3\x83\xBC \xE3\x82\xA8\xE3\x83\xA1\xE3\x83\xA9\xE3\x83\xAB"
         "\xE3\x83\x89 (Japan).srm",
         randomBytes(131072, 4)},
        {"config/quorvex/saves/Pok\xC3\xA9mon \xC3\x84ventyr.srm", std::string(4096, 'p')},
        {"config/quorvex/settings.ini", "media = true\n"},
    };
    for (const auto& [name, content] : saves) put(name, content);
    // Must come before the backup, as the mode in the archive is the one the file has when it is
    // backed up.
    ASSERT_EQ(chmod(local("sdmc:/config/quorvex/settings.ini").c_str(), 0600), 0);
    EXPECT_EQ(runBackup(), "Backed up 3 files (saves, states and settings)");
    const std::string written = archive("quorvex-backup-20240305-1407.zip");

    for (const auto& extractor : extractors) {
        SCOPED_TRACE(extractor.reader);
        const std::string target = root() + "/extracted-" + extractor.reader;
        std::filesystem::create_directories(target);
        std::vector<std::string> argv = extractor.argv;
        // Works on a copy of the arguments, as the table is shared and const.
        for (std::string& argument : argv) {
            if (argument == "ARCHIVE") argument = written;
            if (argument == "TARGET") argument = target;
        }
        const qxtest::ChildResult result =
            qxtest::runChild(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
        ASSERT_TRUE(result.exited && result.exitCode == 0) << result.output;
        std::map<std::string, bool> expected;
        // True stands for equal bytes, so a file that was extracted with other content fails just
        // as a missing one does.
        for (const auto& save : saves) expected[save.first] = true;
        EXPECT_EQ(filesBelow(target, data()), expected);
    }
    // The mode bits travel with a Unix entry: unzip gives the private file back private.
    struct stat status = {};
    ASSERT_EQ(stat((root() + "/extracted-unzip/config/quorvex/settings.ini").c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits. A file created without a stored
    // mode would usually come out as 0644, so 0600 shows that the mode came from the archive.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Checks the collected set itself, without writing an archive. Symbolic links that lead out of the
// data folder are tried in three places: as a listed file, as an entry of the saves folder and as
// the whole retroarch folder. Only the real save may remain.
TEST_F(BackupsTest, OnlyFilesInsideTheDataFolderAreTaken) {
    put("config/quorvex/saves/a.srm", "save");
    qxtest::writeFile(root() + "/outside/secret", "a file of the machine");
    qxtest::writeFile(root() + "/outside/deep/more", "more of the machine");
    std::filesystem::create_directories(data() + "/config/quorvex");
    // symlink() takes the target first and the new link second.
    ASSERT_EQ(symlink((root() + "/outside/secret").c_str(),
                      (data() + "/config/quorvex/settings.ini").c_str()),
              0);
    ASSERT_EQ(symlink((root() + "/outside/secret").c_str(),
                      (data() + "/config/quorvex/saves/b.srm").c_str()),
              0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (data() + "/retroarch").c_str()), 0);
    EXPECT_EQ(backupSet(), std::vector<std::string>{"sdmc:/config/quorvex/saves/a.srm"});
}

TEST_F(BackupsTest, OnlySettingsGivesOneEntry) {
    put("config/quorvex/settings.ini", "theme = dark\n");
    // The message has no singular for files, so "1 files" is the expected text.
    EXPECT_EQ(runBackup(), "Backed up 1 files (saves, states and settings)");
    const ArchiveView view = readArchive(archive("quorvex-backup-20240305-1407.zip"), data());
    ASSERT_TRUE(view.sound) << view.output;
    EXPECT_EQ(view.names, std::vector<std::string>{"config/quorvex/settings.ini"});
    EXPECT_TRUE(view.differ.empty());
}

// Both files lie in folders the backup knows, but neither belongs to the set. An empty set must
// not even create the backups folder, and no automatic backup is due.
TEST_F(BackupsTest, NothingToBackUp) {
    put("config/quorvex/saves/only.srm.tmp", "x");
    put("config/quorvex/account.ini", "# not in the set\n");
    EXPECT_EQ(runBackup(), "Nothing to back up yet");
    EXPECT_FALSE(qxtest::pathExists(backups()));
    EXPECT_FALSE(tools::backupDue());
}

TEST_F(BackupsTest, SavesTooDeepToBeWalkedAreNamedInTheMessage) {
    std::string deep = "config/quorvex/saves";
    // The loop includes its upper bound, so it nests one folder more than the walk enters: with a
    // limit of 64 it appends "/d" 65 times. The near save must still be archived, and the message
    // must mention the folder that was left out.
    for (int level = 0; level <= platform::kDeepestWalkedLevel; ++level) deep += "/d";
    put(deep + "/far.srm", "far");
    put("config/quorvex/saves/near.srm", "near");
    EXPECT_EQ(runBackup(),
              "Backed up 1 files (saves, states and settings); 1 folder more than 64 levels deep "
              "was left out");
}

TEST_F(BackupsTest, SeventhBackupLeavesTheFiveNewest) {
    put("config/quorvex/saves/a.srm", "a");
    put("config/quorvex/backups/notes.txt", "not an archive");
    std::vector<std::string> written;
    for (int run = 0; run < 7; ++run) {
        // The runs are an hour apart, from 14:07 to 20:07, so each one gets a name of its own.
        const int32_t now = marchFifth + run * 3600;
        setClock(now);
        put("config/quorvex/saves/a.srm", "run " + std::to_string(run));
        EXPECT_EQ(runBackup(), "Backed up 1 files (saves, states and settings)");
        written.push_back(tools::backupArchiveName(now));
    }
    EXPECT_EQ(written.front(), "quorvex-backup-20240305-1407.zip");
    EXPECT_EQ(written.back(), "quorvex-backup-20240305-2007.zip");
    // Newest first: 20:07 down to 16:07. The two earliest runs, 14:07 and 15:07, have been rotated
    // out, while notes.txt doesn't count as an archive and stays.
    EXPECT_EQ(tools::listBackups(), (std::vector<std::string>{written[6], written[5], written[4],
                                                              written[3], written[2]}));
    EXPECT_TRUE(qxtest::pathExists(backups() + "/notes.txt"));
    EXPECT_EQ(tools::lastBackupLabel(), "Mar 5, 20:07");
}

// Seven archives compete for five places, and by name alone the new one would be the first to go.
// It keeps a place regardless, which leaves four for the greatest other names, so minutes 1 and 2
// of 2099 are removed.
TEST_F(BackupsTest, ArchiveJustWrittenIsNeverRotatedOut) {
    put("config/quorvex/saves/a.srm", "a");
    // Names that sort above today's: a renamed archive and archives from a clock set ahead.
    putArchive("quorvex-backup-x.zip");
    for (int minute = 1; minute <= 5; ++minute) {
        putArchive("quorvex-backup-20990101-000" + std::to_string(minute) + ".zip");
    }
    EXPECT_EQ(runBackup(), "Backed up 1 files (saves, states and settings)");
    EXPECT_EQ(tools::listBackups(), (std::vector<std::string>{
                                        "quorvex-backup-x.zip",
                                        "quorvex-backup-20990101-0005.zip",
                                        "quorvex-backup-20990101-0004.zip",
                                        "quorvex-backup-20990101-0003.zip",
                                        "quorvex-backup-20240305-1407.zip",
                                    }));
    EXPECT_TRUE(readArchive(archive("quorvex-backup-20240305-1407.zip"), data()).sound);
}

TEST_F(BackupsTest, SameMinuteReplacesTheEarlierArchiveAndKeepsIt) {
    const std::string name = "quorvex-backup-20240305-1407.zip";
    put("config/quorvex/saves/a.srm", "first");
    EXPECT_EQ(runBackup(), "Backed up 1 files (saves, states and settings)");

    // The clock hasn't moved on: the same name again, now below five names from a clock
    // that once ran ahead.
    for (int minute = 1; minute <= 5; ++minute) {
        putArchive("quorvex-backup-20990101-000" + std::to_string(minute) + ".zip");
    }
    put("config/quorvex/saves/a.srm", "second, longer");
    // The second run writes the same name again. That makes six archives in total, so one is
    // rotated out, and it must not be the one just written.
    EXPECT_EQ(runBackup(), "Backed up 1 files (saves, states and settings)");
    const std::vector<std::string> names = tools::listBackups();
    EXPECT_EQ(names.size(), 5u);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    const ArchiveView view = readArchive(archive(name), data());
    EXPECT_TRUE(view.sound) << view.output;
    EXPECT_EQ(view.names, std::vector<std::string>{"config/quorvex/saves/a.srm"});
    // The reader compares with the save as it is now, so an archive left over from the first run
    // would be listed in differ.
    EXPECT_TRUE(view.differ.empty()) << "the archive still holds the first run's save";
}

// A backup is due when the set has a file and there is no archive. With an archive, it must be
// more than 20 hours old (72000 seconds) and some file of the set must have changed after it. Both
// limits are strict: exactly 72000 seconds isn't enough, nor is a save from the archive's own
// second. Ages come from modification times, not from the date in the name.
TEST_F(BackupsTest, DueTest) {
    const int32_t now = marchFifth;
    struct Case {
        const char* what;
        const char* file;     // below the data folder, or nullptr
        int32_t fileAge;      // seconds before now
        const char* archive;  // name in the backups folder, or nullptr
        int32_t archiveAge;
        // A folder under an archive's name is no backup, so it is treated as if no archive
        // existed, however recent it is.
        bool archiveIsFolder;
        bool due;
    };
    const Case cases[] = {
        {"nothing at all", nullptr, 0, nullptr, 0, false, false},
        {"nothing to back up, old archive", nullptr, 0, "quorvex-backup-20240101-0000.zip", 900000,
         false, false},
        {"only a temporary save", "config/quorvex/saves/a.srm.tmp", 10, nullptr, 0, false, false},
        {"a save and no archive yet", "config/quorvex/saves/a.srm", 10, nullptr, 0, false, true},
        {"archive exactly 20 hours old", "config/quorvex/saves/a.srm", 10,
         "quorvex-backup-20240304-1807.zip", 72000, false, false},
        {"archive just over 20 hours old, newer save", "retroarch/states/b.state", 10,
         "quorvex-backup-20240304-1806.zip", 72001, false, true},
        {"old archive, nothing changed since", "config/quorvex/saves/a.srm", 90000,
         "quorvex-backup-20240304-0000.zip", 80000, false, false},
        {"old archive, save from the same second", "config/quorvex/saves/a.srm", 80000,
         "quorvex-backup-20240304-0000.zip", 80000, false, false},
        {"old archive, settings changed since", "config/quorvex/settings.ini", 100,
         "quorvex-backup-20240304-0000.zip", 80000, false, true},
        {"newest name is a folder", "config/quorvex/saves/a.srm", 900000,
         "quorvex-backup-20240305-1400.zip", 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The archives lie below config as well, so this clears both the set and the backups of
        // the case before.
        std::filesystem::remove_all(data() + "/config");
        std::filesystem::remove_all(data() + "/retroarch");
        std::filesystem::create_directories(data() + "/config/quorvex");
        if (c.file) {
            put(c.file, "data");
            // Writing the file stamps it with the machine's real time, so the wanted time has to
            // be set afterwards.
            setModified(data() + "/" + c.file, now - c.fileAge);
        }
        if (c.archive) {
            if (c.archiveIsFolder) {
                std::filesystem::create_directories(archive(c.archive));
            } else {
                putArchive(c.archive);
            }
            setModified(archive(c.archive), now - c.archiveAge);
        }
        setClock(now);
        EXPECT_EQ(tools::backupDue(), c.due);
    }
}

TEST_F(BackupsTest, DueTestLooksAtTheGreatestName) {
    put("config/quorvex/saves/a.srm", "a");
    setModified(local("sdmc:/config/quorvex/saves/a.srm"), marchFifth - 100);
    // An old archive under an older name doesn't count once a recent one exists.
    putArchive("quorvex-backup-20240101-0000.zip");
    setModified(archive("quorvex-backup-20240101-0000.zip"), marchFifth - 900000);
    // The only archive is 900000 seconds old and the save just 100, so both conditions hold.
    EXPECT_TRUE(tools::backupDue());
    putArchive("quorvex-backup-20240305-1300.zip");
    setModified(archive("quorvex-backup-20240305-1300.zip"), marchFifth - 50);
    EXPECT_FALSE(tools::backupDue());
    // One day later the save is still older than that archive.
    setClock(marchFifth + 86400);
    // The archive is now 86450 seconds old, past the 20 hours, but the save was changed 50 seconds
    // before it, so there is nothing new to back up.
    EXPECT_FALSE(tools::backupDue());
}

// The label is cut from fixed positions in the name. The day loses its leading zero while hour and
// minute keep theirs, and a month outside 01 to 12 becomes "?". A name too short to hold date and
// time is returned as it is.
TEST(BackupLabel, FromTheArchiveName) {
    const std::pair<const char*, const char*> cases[] = {
        {"quorvex-backup-20240305-1407.zip", "Mar 5, 14:07"},
        {"quorvex-backup-20241231-2359.zip", "Dec 31, 23:59"},
        {"quorvex-backup-20240110-0005.zip", "Jan 10, 00:05"},
        {"quorvex-backup-20241305-1407.zip", "? 5, 14:07"},
        {"quorvex-backup-20240005-1407.zip", "? 5, 14:07"},
        {"quorvex-backup-20240305-1407", "Mar 5, 14:07"},                // 28 characters: labelled
        {"quorvex-backup-20240305.zip", "quorvex-backup-20240305.zip"},  // 27: unchanged
        {"quorvex-backup-x.zip", "quorvex-backup-x.zip"},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(tools::backupLabel(name), label) << name;
}

TEST_F(BackupsTest, LastBackupLabelFromTheNewestArchive) {
    // With no archive to name, whether the folder is missing or holds only other files, the label
    // is "Never".
    EXPECT_EQ(tools::lastBackupLabel(), "Never");  // no backups folder
    // Near misses: the tests are case-sensitive and the name must end in ".zip".
    putArchive("Quorvex-backup-20240305-1407.zip");
    putArchive("quorvex-backup-20240305-1407.ZIP");
    putArchive("quorvex-backup-20240305-1407.zip.tmp");
    putArchive("backup-20240305-1407.zip");
    EXPECT_EQ(tools::lastBackupLabel(), "Never");
    EXPECT_TRUE(tools::listBackups().empty());

    putArchive("quorvex-backup-20231130-0910.zip");
    putArchive("quorvex-backup-20240207-1815.zip");
    EXPECT_EQ(tools::lastBackupLabel(), "Feb 7, 18:15");
    putArchive("quorvex-backup-x.zip");
    // Newest means greatest by name: "x" sorts after the digits, so this archive wins although its
    // name holds no date, and the label falls back to the full name.
    EXPECT_EQ(tools::lastBackupLabel(), "quorvex-backup-x.zip");
    EXPECT_EQ(tools::listBackups(),
              (std::vector<std::string>{"quorvex-backup-x.zip", "quorvex-backup-20240207-1815.zip",
                                        "quorvex-backup-20231130-0910.zip"}));
}

TEST(BackupArchiveName, FromLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(tools::backupArchiveName(marchFifth), "quorvex-backup-20240305-1407.zip");
    EXPECT_EQ(tools::backupArchiveName(0), "quorvex-backup-19700101-0000.zip");
    // In POSIX zone strings the sign is reversed: "CET-1" is one hour ahead of UTC, so 14:07
    // becomes 15:07.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(tools::backupArchiveName(marchFifth), "quorvex-backup-20240305-1507.zip");
    // The environment belongs to the whole process, so UTC is put back for the tests that follow.
    setenv("TZ", "UTC", 1);
    tzset();
}

// A plain file occupies the folder's name. The backup must fail without replacing that file and
// without leaving anything new beside it.
TEST_F(BackupsTest, BackupsFolderThatCannotBeCreated) {
    put("config/quorvex/saves/a.srm", "a");
    put("config/quorvex/backups", "a file where the folder belongs");
    EXPECT_EQ(runBackup(true), "Backup failed: Couldn't create the backup file");
    EXPECT_EQ(qxtest::readFile(backups()), "a file where the folder belongs");
    EXPECT_EQ(folderEntries(data() + "/config/quorvex"),
              (std::vector<std::string>{"backups", "saves"}));
}

// Tries two ways of refusing writes, each with and without an existing backups folder. The cause
// must be told the same way whether creating the folder or creating the file inside it is what
// fails.
TEST_F(BackupsTest, AFolderThatRefusesTheArchiveIsToldByItsCause) {
    put("config/quorvex/saves/a.srm", "a");
    struct Case {
        const char* what;
        qxtest::Refusal refusal;
        bool backupsFolder;  // else it has yet to be made
        const char* told;
    };
    const char* const readOnly =
        "Backup failed: Couldn't create the backup file: the data folder is read-only";
    const char* const denied = "Backup failed: Couldn't create the backup file: permission denied";
    const qxtest::Refusal mount = qxtest::Refusal::readOnlyMount;
    const qxtest::Refusal bits = qxtest::Refusal::noWriteBits;
    const Case cases[] = {
        {"read-only, the backups folder there", mount, true, readOnly},
        {"read-only, no backups folder yet", mount, false, readOnly},
        {"unwritable, the backups folder there", bits, true, denied},
        {"unwritable, no backups folder yet", bits, false, denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(backups());
        if (c.backupsFolder) std::filesystem::create_directories(backups());
        std::string message;
        {
            // Lives only in this inner block, so that the data folder can be written again when
            // the next case clears the backups folder.
            qxtest::RefusedWrites refused(c.refusal, data());
            // A skip returns from the whole test, so the remaining cases aren't tried either.
            if (refused.skipped()) GTEST_SKIP() << refused.why();
            ASSERT_TRUE(refused.held()) << refused.why();
            message = runBackup();
        }
        EXPECT_EQ(message, c.told);
        // A refused backup changes nothing: the folder exists afterwards exactly if the case
        // created it, and it holds no working file.
        EXPECT_EQ(qxtest::pathExists(backups()), c.backupsFolder);
        if (c.backupsFolder) {
            EXPECT_TRUE(folderEntries(backups()).empty());
        }
    }
}

TEST_F(BackupsTest, FullDiskLeavesNoPartialArchiveAndRemovesNone) {
    // 200000 random bytes stay far above the limit of 50000 set below, compressed or not, so the
    // write has to break off part-way.
    put("config/quorvex/saves/a.srm", randomBytes(200000, 4));
    std::vector<std::string> older;
    for (int day = 1; day <= 5; ++day) {
        older.push_back("quorvex-backup-2024020" + std::to_string(day) + "-1200.zip");
        putArchive(older.back());
    }
    std::string message;
    {
        qxtest::FileSizeLimit limit(50000);
        message = runBackup();
    }
    EXPECT_EQ(message, "Backup failed: The SD card may be full");
    // The list was built in ascending order of days and so matches the sorted entries directly.
    // Equality shows both that no .tmp file is left and that a failed backup rotates nothing out.
    EXPECT_EQ(folderEntries(backups()), older);
    EXPECT_EQ(qxtest::readFile(archive(older.front())), "older archive " + older.front());
}

TEST_F(BackupsTest, TheStartUpSweepRemovesOnlyTheWorkingFilesOfKilledBackups) {
    // What kills part-way through two backups leave, beside files that aren't ours to remove.
    putArchive("quorvex-backup-20240301-0900.zip");
    qxtest::writeFile(archive("quorvex-backup-20240302-0900.zip.tmp"), "PK\x03\x04 cut short");
    qxtest::writeFile(archive("quorvex-backup-20240303-0900.zip.tmp"), "");
    qxtest::writeFile(archive("notes.zip.tmp"), "someone else's");
    qxtest::writeFile(archive("quorvex-backup-20240304-0900.zip.tmp.txt"), "not a working file");
    // A working file is known by both ends of its name, the archive prefix and ".zip.tmp". Of the
    // five files, "notes.zip.tmp" lacks the prefix and the ".tmp.txt" file has the wrong ending,
    // so both stay, as does the finished archive. The two others go, the empty one included.
    tools::removeUnfinishedBackups();
    EXPECT_EQ(folderEntries(backups()),
              (std::vector<std::string>{"notes.zip.tmp", "quorvex-backup-20240301-0900.zip",
                                        "quorvex-backup-20240304-0900.zip.tmp.txt"}));

    // Without a backups folder there is nothing to do.
    std::filesystem::remove_all(backups());
    tools::removeUnfinishedBackups();
    EXPECT_FALSE(qxtest::pathExists(backups()));
}

TEST_F(BackupsTest, UnreadableFileIsReportedNotCountedAsBackedUp) {
    put("config/quorvex/saves/a.srm", "a");
    put("config/quorvex/settings.ini", "media = false\n");
    // Collected, then gone before the archive is written.
    const std::string vanishing = local(put("config/quorvex/saves/b.srm", "b"));
    // The hook has to be installed before start(). It runs in the worker, after the file has been
    // collected, and its reference to the path stays valid because join() returns before the test
    // ends.
    setBackupWorkerHookForTest([&] { std::filesystem::remove(vanishing); });
    tools::Backups backups;
    backups.start(true);
    backups.join();
    EXPECT_TRUE(backups.automatic);
    // Begins with "Backup failed", so it is shown after an automatic backup too.
    EXPECT_EQ(backups.message(),
              "Backup failed for 1 of 3 files (1 couldn't be read); 2 backed up");
    // The total counts the collected files, so the vanished one is part of the three although the
    // archive holds two.
    EXPECT_EQ(backups.total.load(), 3);
    const ArchiveView view = readArchive(archive("quorvex-backup-20240305-1407.zip"), data());
    ASSERT_TRUE(view.sound) << view.output;
    std::vector<std::string> names = view.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config/quorvex/saves/a.srm",
                                               "config/quorvex/settings.ini"}));
}

// An archive without members would push a good one out of the five places. The folder must
// therefore stay exactly as it was, with no new archive, no working file and no rotation.
TEST_F(BackupsTest, ArchiveWithNothingReadableReplacesNoBackup) {
    const std::string vanishing = local(put("config/quorvex/saves/b.srm", "b"));
    setBackupWorkerHookForTest([&] { std::filesystem::remove(vanishing); });
    std::vector<std::string> older;
    for (int day = 1; day <= 5; ++day) {
        older.push_back("quorvex-backup-2024020" + std::to_string(day) + "-1200.zip");
        putArchive(older.back());
    }
    EXPECT_EQ(runBackup(), "Backup failed for 1 of 1 files (1 couldn't be read)");
    EXPECT_EQ(folderEntries(backups()), older);
}

TEST(BackupMessage, SaysWhatWasLeftOut) {
    struct Case {
        // In order: files backed up, files that couldn't be read, files that didn't fit. With {2,
        // 1, 2} the failures are 1 + 2 = 3 of 5.
        ZipSummary summary;
        int collected;
        const char* message;
        // Folders left out add a clause of their own but don't make the backup a failed one. The
        // default of zero lets most rows omit the number.
        int foldersLeftOut = 0;
    };
    const Case cases[] = {
        {{7, 0, 0}, 7, "Backed up 7 files (saves, states and settings)"},
        {{3, 0, 2}, 5, "Backup failed for 2 of 5 files (2 didn't fit in the archive); 3 backed up"},
        {{2, 1, 2},
         5,
         "Backup failed for 3 of 5 files (1 couldn't be read, 2 didn't fit in the archive); 2 "
         "backed up"},
        {{0, 4, 0}, 4, "Backup failed for 4 of 4 files (4 couldn't be read)"},
        {{4, 0, 0},
         4,
         "Backed up 4 files (saves, states and settings); 3 folders more than 64 levels deep "
         "were left out",
         3},
        {{2, 1, 0},
         3,
         "Backup failed for 1 of 3 files (1 couldn't be read); 2 backed up; 1 folder more than 64 "
         "levels deep was left out",
         1},
    };
    for (const Case& c : cases) {
        // Parts that are zero drop out of the text: a reason without files isn't named, and
        // "backed up" is missing after a failure that saved nothing.
        EXPECT_EQ(tools::backupMessage(c.summary, c.collected, c.foldersLeftOut), c.message);
    }
}

// Holds the worker at its start until released; only the first backup is held.
struct WorkerGate {
    // Set by the worker once it is inside the hook, so a test that waits for it knows the backup
    // is under way.
    std::promise<void> entered;
    std::promise<void> release;
    // Initialized from release, so it must be declared after it.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    void install() {
        // The hook keeps a pointer to this gate, so the gate must outlive both the worker and the
        // installed hook.
        tools::setBackupWorkerHookForTest([this] {
            // fetch_add returns the value before the addition, so only the first call sees 0.
            // Later calls must pass by, as setting the same promise twice would throw.
            if (calls.fetch_add(1) == 0) {
                entered.set_value();
                released.wait();
            }
        });
    }
};

TEST_F(BackupsTest, StartWhileRunningDoesNothing) {
    put("config/quorvex/saves/a.srm", "a");
    // Declared before the Backups object and so destroyed after it, when the worker no longer uses
    // the gate.
    WorkerGate gate;
    gate.install();
    tools::Backups backups;
    backups.start(true);
    // Without this wait the checks of running and finished could race with the worker.
    gate.entered.get_future().wait();
    EXPECT_TRUE(backups.running.load());
    EXPECT_FALSE(backups.finished.load());
    backups.start(false);  // ignored: the flag stays that of the running backup
    EXPECT_TRUE(backups.automatic);
    gate.release.set_value();
    backups.join();
    // The second start() launched no worker, or the hook would have been called twice.
    EXPECT_EQ(gate.calls.load(), 1);
    EXPECT_FALSE(backups.running.load());
    // Takes the flag and clears it, so finding it set again further down proves that the second
    // backup set it.
    EXPECT_TRUE(backups.finished.exchange(false));
    EXPECT_EQ(backups.message(), "Backed up 1 files (saves, states and settings)");

    // A new backup after the first has ended joins it and runs.
    setClock(marchFifth + 60);
    backups.start(false);
    backups.join();
    EXPECT_EQ(gate.calls.load(), 2);
    EXPECT_FALSE(backups.automatic);
    EXPECT_TRUE(backups.finished.load());
    EXPECT_EQ(tools::listBackups(), (std::vector<std::string>{"quorvex-backup-20240305-1408.zip",
                                                              "quorvex-backup-20240305-1407.zip"}));
    tools::setBackupWorkerHookForTest({});
}

TEST_F(BackupsTest, DestructorWaitsForTheRunningBackup) {
    put("config/quorvex/saves/a.srm", "a");
    WorkerGate gate;
    gate.install();
    auto backups = std::make_unique<tools::Backups>();
    backups->start(false);
    gate.entered.get_future().wait();
    // The gate has to be opened from another thread, because reset() is expected to block this one
    // until the worker ends. Waiting for entered beforehand makes sure a backup really is in
    // progress when the object is destroyed.
    std::thread releaser([&gate] { gate.release.set_value(); });
    backups.reset();
    releaser.join();
    // The archive can only be relied on here if the destructor waited for the worker to finish it.
    EXPECT_TRUE(qxtest::pathExists(archive("quorvex-backup-20240305-1407.zip")));
    tools::setBackupWorkerHookForTest({});
}

// Joining an object that was never started returns at once and leaves its flags and message
// untouched. A backup of an empty data folder then still runs to its end and reports that there
// was nothing to do.
TEST_F(BackupsTest, JoinWithoutWorkerAndStartFromNothing) {
    tools::Backups backups;
    backups.join();  // no worker yet
    EXPECT_FALSE(backups.running.load());
    EXPECT_FALSE(backups.finished.load());
    EXPECT_EQ(backups.message(), "");
    backups.start(true);
    backups.join();
    EXPECT_EQ(backups.message(), "Nothing to back up yet");
    EXPECT_EQ(backups.total.load(), 0);
}

}  // namespace
