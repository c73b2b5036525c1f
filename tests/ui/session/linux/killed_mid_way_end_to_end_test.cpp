// The launcher killed in the middle of Rename all and in the middle of the undo, on a private X
// display with real key presses, then started again: every game's file, cover and play record
// (favourite, play count, play time) are together again under one name, the batch can still be
// undone, and a stopped undo is finished. A start also removes what a killed backup left. The
// program is the test build that gives the library tools a key each (F5 "Fix file names", F6
// "Undo last rename") and stops the renames before a chosen change on disk until it is killed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/library_records.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;
using qxtest::renamePreviewShown;
using qxtest::Screenshot;
using qxtest::UiDriver;

const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

struct Game {
    std::string oldName;
    std::string newName;
    std::string record;  // the fields after the key in library.tsv
};

// Six games the DAT renames, each with a cover and a record of its own.
std::vector<Game> games() {
    std::vector<Game> list;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        list.push_back({"game" + n + ".sfc", "Game " + n + " (USA).sfc",
                        std::string(i % 2 == 0 ? "1" : "0") + "\t\t170000000" + n + "\t" +
                            std::to_string(10 + i) + "\t0\t0\t0\t" + std::to_string(600 * i) +
                            "\t0\t0\t0\t0\t0\t\t0\t0"});
    }
    return list;
}

class KilledMidWayEndToEnd : public ::testing::Test {
protected:
    KilledMidWayEndToEnd() : driver_(std::string(QX_TEST_PROGRAMS_DIR) + "/quorvex_tool_keys") {}

    std::string roms() const { return driver_.app() + "/roms/test"; }
    std::string stoppedFlag() const { return driver_.app() + "/renames-stopped"; }
    static std::string key(const std::string& name) { return "sdmc:/roms/test/" + name; }

    void SetUp() override {
        driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | sfc | rom | #3050A0\n");
        driver_.writeSettings();
        std::string dat;
        std::string records;
        for (const Game& game : games()) {
            driver_.writeAppFile("roms/test/" + game.oldName, "rom of " + game.oldName);
            driver_.writeAppFile("roms/test/covers/" + tools::fileStem(game.oldName) + ".png",
                                 "cover of " + game.oldName);
            dat += qxtest::datRom(game.newName, "rom of " + game.oldName);
            records += key(game.oldName) + "\t" + game.record + "\n";
        }
        driver_.writeAppFile("config/quorvex/dats/test.dat",
                             "<?xml version=\"1.0\"?>\n<datafile>\n" + dat + "</datafile>\n");
        driver_.writeAppFile("config/quorvex/library.tsv", records);
    }

    bool start(const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> environment = kChildEnvironment;
        environment.insert(extra.begin(), extra.end());
        return driver_.start(environment) && driver_.waitForLog("first frame shown");
    }
    // Starts the program so that the renames stop before their change number `stopAt`.
    bool startStoppingAt(int stopAt) {
        return start({{"QX_TEST_RENAME_STOP_AT", std::to_string(stopAt)},
                      {"QX_TEST_RENAME_STOPPED", stoppedFlag()}});
    }
    static bool waitUntil(const std::function<bool()>& done) {
        return qxtest::waitUntil(done, qxtest::kWaitLimit, std::chrono::milliseconds(50));
    }
    // The first start's library check has learnt the six files.
    void waitForTheCheck() {
        ASSERT_TRUE(
            waitUntil([&] { return qxtest::snapshotPaths(driver_.configFolder()).size() == 6; }));
    }
    void renameAll() {
        driver_.pressKey("F5");
        const Screenshot preview =
            qxtest::screenShowing(driver_, "preview", renamePreviewShown, 60, 100);
        ASSERT_TRUE(renamePreviewShown(preview)) << preview.path;
        driver_.pressKey("Return");
    }

    // How many games sit under their new names; each game's file, cover, record and row of the
    // library check must be together under one of its two names, and nothing else may be there.
    size_t checkTogether(const std::string& where) {
        SCOPED_TRACE(where);
        std::map<std::string, std::string> files, expectedFiles;
        for (const auto& entry : fs::recursive_directory_iterator(roms())) {
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), roms()).string()] =
                    qxtest::readFile(entry.path().string());
        }
        std::map<std::string, std::vector<std::string>> expectedRecords;
        std::set<std::string> expectedRows;
        size_t renamed = 0;
        for (const Game& game : games()) {
            const bool isNew = qxtest::pathExists(roms() + "/" + game.newName);
            renamed += isNew ? 1 : 0;
            const std::string name = isNew ? game.newName : game.oldName;
            expectedFiles[name] = "rom of " + game.oldName;
            expectedFiles["covers/" + tools::fileStem(name) + ".png"] = "cover of " + game.oldName;
            expectedRecords[key(name)] = recordFields(game.record);
            expectedRows.insert(key(name));
        }
        EXPECT_EQ(files, expectedFiles);
        EXPECT_EQ(qxtest::libraryRecords(driver_.configFolder()), expectedRecords);
        const std::vector<std::string> rows = qxtest::snapshotPaths(driver_.configFolder());
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), expectedRows);
        EXPECT_EQ(rows.size(), expectedRows.size());
        return renamed;
    }
    static std::vector<std::string> recordFields(const std::string& record) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab = record.find('\t'); tab != std::string::npos;
             start = tab + 1, tab = record.find('\t', start)) {
            fields.push_back(record.substr(start, tab - start));
        }
        fields.push_back(record.substr(start));
        return fields;
    }

    UiDriver driver_;
};

TEST_F(KilledMidWayEndToEnd, KilledDuringRenameAllEveryRecordIsOnItsGameAtTheNextStart) {
    // The batch's changes: the journal, its first line, then per game its line, its file and
    // its cover. The kill comes after the third game's file moved, before its cover did.
    ASSERT_TRUE(startStoppingAt(10));
    waitForTheCheck();
    renameAll();
    ASSERT_TRUE(waitUntil([&] { return qxtest::pathExists(stoppedFlag()); }));
    driver_.kill();
    // What the kill left: three files under their new names, the records under the old ones.
    EXPECT_EQ(qxtest::libraryRecords(driver_.configFolder()).count(key(games()[0].oldName)), 1u);

    ASSERT_TRUE(start());
    EXPECT_TRUE(driver_.waitForLog("rename-undo.tsv: a rename batch was stopped"));
    EXPECT_EQ(checkTogether("after the start that followed the kill"), 3u);
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(checkTogether("after that session"), 3u);

    // The three renames are undone like any batch.
    ASSERT_TRUE(start());
    driver_.pressKey("F6");
    EXPECT_TRUE(qxtest::toastShown(qxtest::screenShowing(driver_, "undone", qxtest::toastShown)));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(checkTogether("after the undo"), 0u);
    EXPECT_FALSE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
}

TEST_F(KilledMidWayEndToEnd, KilledDuringTheUndoTheNextStartFinishesIt) {
    ASSERT_TRUE(start());
    waitForTheCheck();
    renameAll();
    ASSERT_TRUE(waitUntil([&] { return qxtest::pathExists(roms() + "/" + games()[5].newName); }));
    EXPECT_EQ(driver_.stop(), 0);
    ASSERT_EQ(checkTogether("renamed"), 6u);

    // The undo's changes: its mark, then per game its line, its file and its cover. The kill
    // comes after the third game's file moved back, before its cover did.
    ASSERT_TRUE(startStoppingAt(9));
    driver_.pressKey("F6");
    ASSERT_TRUE(waitUntil([&] { return qxtest::pathExists(stoppedFlag()); }));
    driver_.kill();

    ASSERT_TRUE(start());
    EXPECT_TRUE(driver_.waitForLog("rename-undo.tsv: an undo was stopped; it is finished"));
    EXPECT_EQ(checkTogether("after the start that followed the kill"), 0u);
    EXPECT_FALSE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(checkTogether("after that session"), 0u);
}

TEST_F(KilledMidWayEndToEnd, AStartRemovesTheWorkingFileOfAKilledBackup) {
    const std::string backups = driver_.configFolder() + "/backups";
    driver_.writeAppFile("config/quorvex/backups/quorvex-backup-20200102-1200.zip.tmp",
                         std::string("PK\x03\x04", 4) + "cut short by a kill");
    ASSERT_TRUE(start());
    // The start's own backup is due: once it is in place, it is all the folder holds.
    std::vector<std::string> names;
    EXPECT_TRUE(waitUntil([&] {
        names.clear();
        for (const auto& entry : fs::directory_iterator(backups))
            names.push_back(entry.path().filename().string());
        return names.size() == 1 && names[0].size() == 32 &&
               names[0].find(".tmp") == std::string::npos;
    })) << names.size()
        << " files, the first " << (names.empty() ? "" : names[0]);
    EXPECT_EQ(driver_.stop(), 0);
}

}  // namespace
