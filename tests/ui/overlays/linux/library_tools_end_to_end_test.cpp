// The library tools in the running launcher on a private X display, driven by real key
// presses: the library check across three starts, the file-name check with its preview, Rename
// all and the undo in a new session, the backups when due and when asked, and quitting while
// they run. The program is the test build that gives the settings rows' actions a key each:
// F5 "Fix file names", F6 "Undo last rename", F7 "Library check", F8 "Back up saves now".
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/library_records.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"
#include "tools/library_snapshot.h"

namespace {

namespace fs = std::filesystem;
using qxtest::libraryPanelShown;
using qxtest::renamePreviewShown;
using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::showsColour;
using qxtest::UiDriver;
using tools::LibrarySnapshot;
using tools::SnapRecord;

const Rgb kPanel = qxtest::kBuiltInPanel;
// The badges over the panel: (230, 80, 70) and (240, 170, 60) at alpha 230.
const Rgb kMissingBadge{210, 74, 67};
const Rgb kChangedBadge{219, 155, 58};
const int64_t kSparseSize = 67108864;    // the largest file the checks still read whole
const uint32_t kSparseCrc = 0xB2EB30ED;  // CRC-32 of that many zero bytes

// Sanitized builds report blocks of a library unloaded before exit as leaks; see the other
// end-to-end tests.
const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

// A progress line's panel over the home carousel, 46 px high: text-coloured pixels on the
// panel. The first line stands in the header, ending at x 980 from y 24; each next one at the
// top left, its text from x 58, the second from y 100, each after it 56 lower.
bool progressLineShown(const Screenshot& shot, int line) {
    const Rgb text{240, 236, 255};
    if (line == 0) {
        return showsColour(shot, 970, 47, kPanel) &&
               qxtest::showsColourIn(shot, 620, 32, 340, 24, text, 40);
    }
    const int top = 100 + 56 * (line - 1);
    return showsColour(shot, 44, top + 23, kPanel) &&
           qxtest::showsColourIn(shot, 58, top + 8, 300, 24, text, 40);
}

// The text colour's light pixels in a box: something is written there.
bool textIn(const Screenshot& shot, int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) {
            const Rgb c = shot.at(xx, yy);
            if (c.r > 120 && c.g > 110 && c.b > 140) return true;
        }
    }
    return false;
}

void setTime(const std::string& path, time_t when) {
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

void makeSparse(const std::string& path, int64_t size) {
    qxtest::writeFile(path, "");
    fs::resize_file(path, static_cast<uintmax_t>(size));
}

// Bytes that differ from file to file.
std::string bytesFor(const std::string& seed, size_t size = 3000) {
    std::string bytes;
    uint32_t state = 2166136261u;
    for (char c : seed) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
    return bytes;
}

// Every file below a folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), folder).string();
        // Sparse stand-ins are compared by size: reading them whole proves nothing.
        files[relative] = entry.file_size() >= static_cast<uintmax_t>(kSparseSize)
                              ? "size " + std::to_string(entry.file_size())
                              : qxtest::readFile(entry.path().string());
    }
    return files;
}

// What Python's zipfile makes of an archive: whether every entry reads back with its CRC, and
// each entry's name with the CRC-32 of its bytes.
struct ZipContents {
    bool sound = false;
    std::map<std::string, uint32_t> crcs;
    std::string output;
};
ZipContents readZip(const std::string& path) {
    const qxtest::ChildResult result = qxtest::runChild(
        {"/usr/bin/python3", "-c",
         "import sys, zipfile, zlib\n"
         "z = zipfile.ZipFile(sys.argv[1])\n"
         "assert z.testzip() is None\n"
         "for i in z.infolist(): print('%08x %s' % (zlib.crc32(z.read(i)), i.filename))\n",
         path});
    ZipContents contents;
    contents.output = result.output;
    contents.sound = result.exited && result.exitCode == 0;
    platform::forEachLine(result.output, [&](std::string_view line) {
        if (line.size() > 9) {
            contents.crcs[std::string(line.substr(9))] =
                static_cast<uint32_t>(std::stoul(std::string(line.substr(0, 8)), nullptr, 16));
        }
    });
    return contents;
}
bool unzipAccepts(const std::string& path) {
    const qxtest::ChildResult result = qxtest::runChild({"/usr/bin/unzip", "-t", path});
    return result.exited && result.exitCode == 0;
}

class LibraryToolsEndToEnd : public ::testing::Test {
protected:
    LibraryToolsEndToEnd() : driver_(qxtest::testBuild()) {}

    std::string config(const std::string& name) const {
        return driver_.configFolder() + "/" + name;
    }
    std::string game(const std::string& name) const { return driver_.app() + "/roms/test/" + name; }

    bool start() {
        std::error_code ignored;
        fs::remove(config("logs/halvorn.log"), ignored);
        return driver_.start(kChildEnvironment) && driver_.waitForLog("first frame shown");
    }
    // Screenshots until one satisfies `shows`, for up to the time-out; the last one taken.
    Screenshot screenShowing(const std::string& name,
                             const std::function<bool(const Screenshot&)>& shows,
                             double timeoutSeconds = 300) {
        return qxtest::screenShowing(driver_, name, shows, timeoutSeconds, 100);
    }
    // Waits until `done`, which reads files, holds.
    static bool waitUntil(const std::function<bool()>& done) {
        return qxtest::waitUntil(done, qxtest::kWaitLimit, std::chrono::milliseconds(100));
    }

    // The rows of the library snapshot, read as the program reads them.
    std::vector<SnapRecord> snapshotRows(const std::string& file = "library-snapshot.tsv") {
        platform::platformSetFoldersForTest(driver_.app(), driver_.app());
        std::vector<SnapRecord> rows;
        LibrarySnapshot::load("sdmc:/config/quorvex/" + file, rows);
        platform::platformSetFoldersForTest("", "");
        return rows;
    }
    static std::vector<std::string> paths(const std::vector<SnapRecord>& rows) {
        std::vector<std::string> out;
        for (const SnapRecord& row : rows) out.push_back(row.path);
        return out;
    }
    std::map<std::string, std::vector<std::string>> playRecords() {
        return qxtest::libraryRecords(driver_.configFolder());
    }

    UiDriver driver_;
};

TEST_F(LibraryToolsEndToEnd, TheCheckShowsWhatWentMissingOrChangedUntilItIsAccepted) {
    driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | bin | rom | #C82828\n");
    driver_.writeSettings();
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        driver_.writeAppFile(std::string("roms/test/") + name + ".bin", bytesFor(name));
    }

    // The first start learns the files.
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitUntil([&] { return snapshotRows().size() == 3; }));
    EXPECT_FALSE(qxtest::toastShown(driver_.screenshot("1-first-start")));
    EXPECT_EQ(driver_.stop(), 0);
    const std::string firstSnapshot = qxtest::readFile(config("library-snapshot.tsv"));

    // Between two starts one game goes and another is changed.
    fs::remove(game("Beta.bin"));
    qxtest::writeFile(game("Gamma.bin"), bytesFor("Gamma, damaged"));
    setTime(game("Gamma.bin"), 1600000000);

    ASSERT_TRUE(start());
    const Screenshot told = screenShowing("2-toast", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
    driver_.pressKey("F7");
    const Screenshot panel = screenShowing("3-panel", [](const Screenshot& s) {
        return libraryPanelShown(s) && showsColour(s, 190, 240, kMissingBadge, 20);
    });
    ASSERT_TRUE(libraryPanelShown(panel)) << panel.path;
    EXPECT_TRUE(showsColour(panel, 190, 240, kMissingBadge, 20)) << panel.path;
    EXPECT_TRUE(showsColour(panel, 190, 282, kChangedBadge, 20)) << panel.path;
    EXPECT_TRUE(showsColour(panel, 190, 324, kPanel)) << "two lines only: " << panel.path;

    // Y accepts the files as they are now; the previous generation stays beside it.
    driver_.pressKey("y");
    const Screenshot accepted =
        screenShowing("4-accepted", [](const Screenshot& s) { return !libraryPanelShown(s); });
    EXPECT_FALSE(libraryPanelShown(accepted)) << accepted.path;
    EXPECT_TRUE(qxtest::toastShown(accepted)) << accepted.path;
    ASSERT_TRUE(waitUntil([&] { return snapshotRows().size() == 2; }));
    const std::vector<SnapRecord> rows = snapshotRows();
    EXPECT_EQ(paths(rows),
              (std::vector<std::string>{"sdmc:/roms/test/Alpha.bin", "sdmc:/roms/test/Gamma.bin"}));
    EXPECT_EQ(rows[1].crc, qxtest::crcOf(bytesFor("Gamma, damaged")));
    EXPECT_EQ(rows[1].modified, 1600000000);
    // The second start's check kept the old rows until the accept, so the .prev generation is
    // what the first start wrote.
    EXPECT_EQ(qxtest::readFile(config("library-snapshot.tsv.prev")), firstSnapshot);
    EXPECT_EQ(driver_.stop(), 0);
    const std::string acceptedSnapshot = qxtest::readFile(config("library-snapshot.tsv"));

    // The third start has nothing to say, and the panel lists nothing.
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitUntil(
        [&] { return qxtest::readFile(config("library-snapshot.tsv.prev")) == acceptedSnapshot; }));
    EXPECT_FALSE(qxtest::toastShown(driver_.screenshot("5-third-start")));
    driver_.pressKey("F7");
    const Screenshot empty = screenShowing("6-nothing-listed", libraryPanelShown);
    ASSERT_TRUE(libraryPanelShown(empty)) << empty.path;
    EXPECT_TRUE(showsColour(empty, 190, 240, kPanel)) << empty.path;
    driver_.pressKey("Escape");
    EXPECT_FALSE(libraryPanelShown(
        screenShowing("7-closed", [](const Screenshot& s) { return !libraryPanelShown(s); })));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(qxtest::readFile(config("library-snapshot.tsv")), acceptedSnapshot);
}

TEST_F(LibraryToolsEndToEnd, RenameAllCarriesFilesCoversAndRecordsAndANewSessionUndoesIt) {
    driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | sfc | rom | #3050A0\n");
    driver_.writeSettings();
    // Games and what the DAT calls them: entities, apostrophes, non-ASCII letters, a name
    // without an extension, a file too large to read (matched by its size alone).
    const std::vector<std::pair<std::string, std::string>> named = {
        {"tom.sfc", "Tom &amp; Jerry (USA).sfc"},
        {"bobs.sfc", "Bob&apos;s Game (Europe).sfc"},
        {"pinball.sfc", "Pok&#xE9;mon Pinball (France).sfc"},
        {"zoe.sfc", "Zo\xC3\xAB &amp; Chlo\xC3\xA9 (Japan).sfc"},
        {"drmario.sfc", "Dr. Mario (USA)"},
        {"kept.sfc", "Taken (USA).sfc"},  // that name is another file's already
        {"race.sfc", "Race (USA).sfc"},   // that name is taken after the check
    };
    std::string dat;
    for (const auto& [file, datName] : named) {
        driver_.writeAppFile("roms/test/" + file, bytesFor(file));
        dat += qxtest::datRom(datName, bytesFor(file));
    }
    driver_.writeAppFile("roms/test/Taken (USA).sfc", bytesFor("someone else"));
    makeSparse(game("big.sfc"), kSparseSize + 1048576);
    dat += "<rom name=\"Big Disc (USA).sfc\" size=\"" + std::to_string(kSparseSize + 1048576) +
           "\" crc=\"12345678\"/>\n";
    // Files no DAT entry names, there to be read in full so that the check takes a while.
    for (int i = 0; i < 20; ++i)
        makeSparse(game("filler " + std::to_string(i) + ".sfc"), kSparseSize);
    driver_.writeAppFile("config/quorvex/dats/test.dat",
                         "<?xml version=\"1.0\"?>\n<datafile>\n" + dat + "</datafile>\n");
    driver_.writeAppFile("roms/test/covers/tom.png", bytesFor("tom cover"));
    driver_.writeAppFile("roms/test/covers/bobs.jpg", bytesFor("bobs cover"));
    driver_.writeAppFile("roms/test/covers/big.png", bytesFor("big cover"));
    driver_.writeAppFile("roms/test/covers/zoe.png", bytesFor("zoe cover"));
    driver_.writeAppFile(
        "config/quorvex/library.tsv",
        "sdmc:/roms/test/tom.sfc\t1\t\t1700000000\t3\t0\t0\t0\t600\t0\t0\t0\t0\t0\t\t0\t0\n"
        "sdmc:/roms/test/bobs.sfc\t0\t\t1700000100\t7\t0\t0\t1\t1200\t0\t0\t0\t0\t0\t\t0\t0\n");
    const std::map<std::string, std::string> before = filesBelow(driver_.app() + "/roms/test");
    const auto recordsBefore = playRecords();

    ASSERT_TRUE(start());
    // The start's library check reads the same files; the name check starts after it.
    ASSERT_TRUE(waitUntil([&] { return snapshotRows().size() == 29; }));
    driver_.pressKey("F5");
    const Screenshot checking =
        screenShowing("1-checking", [](const Screenshot& s) { return progressLineShown(s, 0); });
    EXPECT_TRUE(progressLineShown(checking, 0)) << "the check's progress line: " << checking.path;
    const Screenshot preview = screenShowing("2-preview", renamePreviewShown);
    ASSERT_TRUE(renamePreviewShown(preview)) << preview.path;
    // Seven rows and the note on the one matched by size only.
    EXPECT_TRUE(textIn(preview, 134, 150 + 54 * 6, 300, 24)) << preview.path;
    EXPECT_FALSE(textIn(preview, 134, 150 + 54 * 7, 300, 24)) << preview.path;
    EXPECT_TRUE(textIn(preview, 800, 84, 350, 24)) << preview.path;

    // Between the check and Rename all another file takes one of the names.
    driver_.writeAppFile("roms/test/Race (USA).sfc", bytesFor("arrived meanwhile"));
    driver_.pressKey("Return");
    const Screenshot renamed =
        screenShowing("3-renamed", [](const Screenshot& s) { return !renamePreviewShown(s); });
    EXPECT_FALSE(renamePreviewShown(renamed)) << renamed.path;
    EXPECT_TRUE(qxtest::toastShown(renamed)) << renamed.path;

    std::map<std::string, std::string> expected = before;
    const std::vector<std::pair<std::string, std::string>> moves = {
        {"tom.sfc", "Tom & Jerry (USA).sfc"},
        {"bobs.sfc", "Bob's Game (Europe).sfc"},
        {"pinball.sfc", "Pok\xC3\xA9mon Pinball (France).sfc"},
        {"zoe.sfc", "Zo\xC3\xAB & Chlo\xC3\xA9 (Japan).sfc"},
        {"drmario.sfc", "Dr. Mario (USA).sfc"},
        {"big.sfc", "Big Disc (USA).sfc"},
        {"covers/tom.png", "covers/Tom & Jerry (USA).png"},
        {"covers/bobs.jpg", "covers/Bob's Game (Europe).jpg"},
        {"covers/zoe.png", "covers/Zo\xC3\xAB & Chlo\xC3\xA9 (Japan).png"},
        {"covers/big.png", "covers/Big Disc (USA).png"},
    };
    for (const auto& [from, to] : moves) {
        expected[to] = expected[from];
        expected.erase(from);
    }
    expected["Race (USA).sfc"] = bytesFor("arrived meanwhile");
    ASSERT_TRUE(waitUntil([&] { return filesBelow(driver_.app() + "/roms/test") == expected; }));
    const auto records = playRecords();
    EXPECT_EQ(records.count("sdmc:/roms/test/tom.sfc"), 0u);
    EXPECT_EQ(records.at("sdmc:/roms/test/Tom & Jerry (USA).sfc"),
              recordsBefore.at("sdmc:/roms/test/tom.sfc"));
    EXPECT_EQ(records.at("sdmc:/roms/test/Bob's Game (Europe).sfc"),
              recordsBefore.at("sdmc:/roms/test/bobs.sfc"));
    // The check knows the renamed files under their new names: nothing goes missing.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<std::string> known = paths(snapshotRows());
        return std::find(known.begin(), known.end(), "sdmc:/roms/test/Dr. Mario (USA).sfc") !=
               known.end();
    }));
    EXPECT_EQ(snapshotRows().size(), 30u);  // and the file that arrived meanwhile
    EXPECT_EQ(driver_.stop(), 0);

    // A new session undoes the batch: every name and cover back, byte for byte.
    ASSERT_TRUE(start());
    driver_.pressKey("F6");
    EXPECT_TRUE(qxtest::toastShown(screenShowing("4-undone", qxtest::toastShown)));
    std::map<std::string, std::string> restored = before;
    restored["Race (USA).sfc"] = bytesFor("arrived meanwhile");
    EXPECT_TRUE(waitUntil([&] { return filesBelow(driver_.app() + "/roms/test") == restored; }));
    EXPECT_EQ(playRecords(), recordsBefore);
    EXPECT_FALSE(qxtest::pathExists(config("rename-undo.tsv")));
    EXPECT_EQ(driver_.stop(), 0);
}

TEST_F(LibraryToolsEndToEnd, BackupsWhenDueAtStartAndWhenAskedHoldTheSetAndKeepTheFiveNewest) {
    driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | bin | rom | #C82828\n");
    driver_.writeSettings();
    const std::map<std::string, std::string> set = {
        {"config/quorvex/saves/gba/Metroid.srm", bytesFor("metroid save", 40000)},
        {"config/quorvex/states/eng/Metroid.auto", bytesFor("state", 9000)},
        {"config/quorvex/engine/options.cfg", "video_scale = 3\n"},
        {"config/quorvex/cheats/gba/Metroid.cht", "cheats = 1\n"},
        {"retroarch/saves/Zelda.srm", bytesFor("zelda save", 8192)},
        {"retroarch/states/Zelda.state", ""},
        {"config/quorvex/library.tsv",
         "sdmc:/roms/test/Game.bin\t1\t\t1700000000\t3\t0\t0\t0\t600\t0\t0\t0\t0\t0\t\t0\t0\n"},
        {"config/quorvex/library-snapshot.tsv",
         "# Quorvex library snapshot: path, system, size, modified, crc32\n"},
    };
    for (const auto& [path, bytes] : set) driver_.writeAppFile(path, bytes);
    // Not in a backup: half-written and partial files, the account, the games, and what links
    // lead to outside the data folder.
    driver_.writeAppFile("config/quorvex/saves/gba/Metroid.srm.tmp", "being written");
    driver_.writeAppFile("config/quorvex/saves/download.part", "partial");
    driver_.writeAppFile("config/quorvex/account.ini", "# signed in\n");
    driver_.writeAppFile("roms/test/Game.bin", "rom");
    qxtest::TempFolder outside;
    qxtest::writeFile(outside.path() + "/secret.txt", "a file of the machine");
    ASSERT_EQ(symlink((outside.path() + "/secret.txt").c_str(),
                      (driver_.app() + "/config/quorvex/saves/linked.srm").c_str()),
              0);
    ASSERT_EQ(symlink(outside.path().c_str(), (driver_.app() + "/retroarch/saves/more").c_str()),
              0);
    // Five archives of long ago: a backup is due, and the oldest of them goes.
    const std::string backups = config("backups");
    std::vector<std::string> older;
    for (int day = 1; day <= 5; ++day) {
        older.push_back("quorvex-backup-2020010" + std::to_string(day) + "-1200.zip");
        driver_.writeAppFile("config/quorvex/backups/" + older.back(), "an old archive");
        setTime(backups + "/" + older.back(), 1577880000 + day * 86400);
    }
    const auto archives = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(backups)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end(), std::greater<std::string>());
        return names;
    };
    const auto checkArchive = [&](const std::string& name,
                                  const std::map<std::string, std::string>& expected) {
        const std::string path = backups + "/" + name;
        EXPECT_TRUE(unzipAccepts(path)) << path;
        const ZipContents contents = readZip(path);
        ASSERT_TRUE(contents.sound) << contents.output;
        std::vector<std::string> names;
        for (const auto& [entry, crc] : contents.crcs) names.push_back(entry);
        std::vector<std::string> wanted;
        for (const auto& [entry, bytes] : expected) wanted.push_back(entry);
        EXPECT_EQ(names, wanted) << contents.output;
        for (const auto& [entry, bytes] : expected) {
            // The snapshot is rewritten by the check running beside the backup.
            if (entry == "config/quorvex/library-snapshot.tsv" || !contents.crcs.count(entry))
                continue;
            EXPECT_EQ(contents.crcs.at(entry), qxtest::crcOf(bytes)) << entry;
        }
    };
    // Due at start-up: made without a word, and five archives remain.
    ASSERT_TRUE(start());
    // The start merges the shipped systems into systems.ini before the backup reads it.
    std::map<std::string, std::string> expected = set;
    expected["config/quorvex/settings.ini"] = qxtest::readFile(config("settings.ini"));
    expected["config/quorvex/systems.ini"] = qxtest::readFile(config("systems.ini"));
    std::string automatic;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<std::string> names = archives();
        if (names.size() != 5 || names.front().find("2020") != std::string::npos) return false;
        automatic = names.front();
        return automatic.size() == 32 && automatic.find(".tmp") == std::string::npos;
    }));
    EXPECT_EQ(archives(),
              (std::vector<std::string>{automatic, older[4], older[3], older[2], older[1]}));
    checkArchive(automatic, expected);
    // Once the backup's line has gone and a frame more has been drawn, its end has been taken
    // in: it said nothing.
    screenShowing("1-backup-ended", [](const Screenshot& s) { return !progressLineShown(s, 0); });
    ASSERT_TRUE(driver_.waitForFrame());
    EXPECT_FALSE(qxtest::toastShown(driver_.screenshot("1-after-automatic")));

    // Asked for: a new save goes into it, and it says how many files it holds.
    driver_.writeAppFile("config/quorvex/saves/gba/Fusion.srm", bytesFor("fusion save"));
    expected["config/quorvex/saves/gba/Fusion.srm"] = bytesFor("fusion save");
    driver_.pressKey("F8");
    std::string asked;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<std::string> names = archives();
        if (names.size() != 5 || names.front().find(".tmp") != std::string::npos) return false;
        asked = names.front();
        return readZip(backups + "/" + asked).crcs.count("config/quorvex/saves/gba/Fusion.srm") > 0;
    }));
    EXPECT_TRUE(qxtest::toastShown(screenShowing("2-asked", qxtest::toastShown)))
        << "Backed up ... files";
    checkArchive(asked, expected);
    // Five remain, the greatest names: within the same minute the new archive replaced the
    // start-up one.
    std::vector<std::string> all = older;
    all.push_back(automatic);
    all.push_back(asked);
    std::sort(all.begin(), all.end(), std::greater<std::string>());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    all.resize(5);
    EXPECT_EQ(archives(), all);
    EXPECT_EQ(driver_.stop(), 0);
}

TEST_F(LibraryToolsEndToEnd, QuittingWhileTheChecksAndABackupRunLosesNothing) {
    driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | sfc | rom | #3050A0\n");
    driver_.writeSettings();
    // Sixty games the checks read in full, a DAT for the name check, saves the backup reads.
    std::vector<SnapRecord> known;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "Game " + std::to_string(i) + ".sfc";
        makeSparse(game(name), kSparseSize);
        setTime(game(name), 1600000000);
        known.push_back(
            {"sdmc:/roms/test/" + name, "Test", kSparseSize, 1600000000, kSparseCrc, true});
    }
    driver_.writeAppFile(
        "config/quorvex/dats/test.dat",
        "<datafile>" + qxtest::datRom("Other (USA).sfc", "other") + "</datafile>\n");
    for (int i = 0; i < 12; ++i) {
        makeSparse(config("saves/big " + std::to_string(i) + ".srm"), kSparseSize);
    }
    // What an earlier session left: the snapshot of the games as they were, a batch to undo.
    std::sort(known.begin(), known.end(),
              [](const SnapRecord& a, const SnapRecord& b) { return a.path < b.path; });
    platform::platformSetFoldersForTest(driver_.app(), driver_.app());
    ASSERT_TRUE(LibrarySnapshot::save("sdmc:/config/quorvex/library-snapshot.tsv", known));
    platform::platformSetFoldersForTest("", "");
    const std::string snapshot = qxtest::readFile(config("library-snapshot.tsv"));
    const std::string undo = "sdmc:/roms/test\tgame.sfc\tGame 0.sfc\n";
    driver_.writeAppFile("config/quorvex/rename-undo.tsv", undo);
    // The games changed since (their times), so the check reads every one of them again.
    for (int i = 0; i < 60; ++i) setTime(game("Game " + std::to_string(i) + ".sfc"), 1650000000);

    ASSERT_TRUE(start());
    driver_.pressKey("F5");
    // The three lines at once: the name check, the start-up backup, the library check.
    const Screenshot running = screenShowing("1-running", [](const Screenshot& s) {
        return progressLineShown(s, 0) && progressLineShown(s, 1) && progressLineShown(s, 2);
    });
    ASSERT_TRUE(progressLineShown(running, 2)) << running.path;
    EXPECT_EQ(driver_.stop(180), 0);
    EXPECT_NE(driver_.log().find("Quorvex closed (0)"), std::string::npos);

    // The stopped library check left its snapshot, the stopped name check the undo record; the
    // backup ran to its end before the program did.
    EXPECT_EQ(qxtest::readFile(config("library-snapshot.tsv")), snapshot);
    EXPECT_FALSE(qxtest::pathExists(config("library-snapshot.tsv.tmp")));
    EXPECT_EQ(qxtest::readFile(config("rename-undo.tsv")), undo);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(config("backups"))) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    const std::string archive = config("backups/" + names[0]);
    EXPECT_TRUE(unzipAccepts(archive));
    const ZipContents contents = readZip(archive);
    ASSERT_TRUE(contents.sound) << contents.output;
    EXPECT_EQ(contents.crcs.size(), 15u);  // twelve saves, the snapshot, settings and systems
    EXPECT_EQ(contents.crcs.at("config/quorvex/saves/big 11.srm"), kSparseCrc);
}

}  // namespace
