// Rename all and its Undo in the running launcher on a private X display, on either system,
// ended otherwise than by their last game: the data folder's drive pulled in the middle of each
// (the test build's gated move holds the worker across the pull), the program killed at each
// instant around the batch's records being saved (the test build stops the renames at a chosen
// change), and a stop, a quit and a kill in the middle of the Undo of 3,000 games on a slow disk
// (the test build's on Linux, Wine's own on Windows). Each ends true: the message says what was
// done and why it stopped; the session finishes the batch from rename-undo.tsv once the drive is
// back, before it reads anything else, and its own records, saves and library check rows follow
// their files; the window keeps drawing throughout (the watchdog never logs frames missing, and
// the log's own times show the quit and the first frame after a kill come at once); the next
// start finds every game where its record and its row are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/drive_slot.h"
#include "tests/support/library_records.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"
#include "tests/ui/rename_steps.h"

namespace {

namespace fs = std::filesystem;
using qxtest::UiDriver;

const char* const kGoesOn = "\xE2\x80\xA6";

// The games of a test: g0000.gba ... in sdmc:/roms/test, each with a save in RetroArch's saves
// folder and a play record of its own, and a DAT that names them "Game 0000 (USA).gba" ...
class Games {
public:
    Games(UiDriver& driver, int count) : driver_(driver), count_(count) {}

    static std::string oldStem(int i) { return stem("g%04d", i); }
    static std::string newStem(int i) { return stem("Game %04d (USA)", i); }
    static std::string key(const std::string& stem) { return "sdmc:/roms/test/" + stem + ".gba"; }
    int count() const { return count_; }

    // As the user has them before Rename all, or (`renamed`) as Rename all of every game left
    // them: under their new names, with the batch's journal.
    void write(bool renamed) const {
        driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | gba | rom | #3050A0\n");
        driver_.writeSettings();
        std::string dat = "<?xml version=\"1.0\"?>\n<datafile>\n";
        std::string records;
        std::string journal = "#renames\n";
        for (int i = 0; i < count_; ++i) {
            const std::string stem = renamed ? newStem(i) : oldStem(i);
            driver_.writeAppFile("roms/test/" + stem + ".gba", rom(i));
            driver_.writeAppFile("retroarch/saves/" + stem + ".srm", save(i));
            dat += qxtest::datRom(newStem(i) + ".gba", rom(i));
            records += key(stem) + "\t0\t\t1700000000\t" + std::to_string(i + 1) +
                       "\t0\t0\t0\t60\t0\t0\t0\t0\t0\t\t0\t0\n";
            journal += "sdmc:/roms/test\t" + oldStem(i) + ".gba\t" + newStem(i) + ".gba\n";
            journal +=
                "#save\nsdmc:/retroarch/saves\t" + oldStem(i) + ".srm\t" + newStem(i) + ".srm\n";
        }
        driver_.writeAppFile("config/quorvex/dats/test.dat", dat + "</datafile>\n");
        driver_.writeAppFile("config/quorvex/library.tsv", records);
        if (renamed)
            driver_.writeAppFile("config/quorvex/rename-undo.tsv", journal + "#records moved\n");
    }

    // How many games have their new names; each game's file, save and play record must be
    // together under one of its names, and nothing else may be there.
    size_t renamedTogether() const {
        std::map<std::string, std::string> expectedGames, expectedSaves;
        const auto records = qxtest::libraryRecords(driver_.configFolder());
        size_t renamed = 0;
        for (int i = 0; i < count_; ++i) {
            const bool isNew =
                qxtest::pathExists(driver_.app() + "/roms/test/" + newStem(i) + ".gba");
            renamed += isNew ? 1 : 0;
            const std::string stem = isNew ? newStem(i) : oldStem(i);
            expectedGames[stem + ".gba"] = rom(i);
            expectedSaves[stem + ".srm"] = save(i);
            const auto record = records.find(key(stem));
            EXPECT_TRUE(record != records.end() &&
                        record->second.at(qxtest::kPlaysColumn - 1) == std::to_string(i + 1))
                << key(stem);
        }
        EXPECT_EQ(records.size(), static_cast<size_t>(count_));
        EXPECT_EQ(qxtest::filesBelow(driver_.app() + "/roms/test"), expectedGames);
        EXPECT_EQ(qxtest::filesBelow(driver_.app() + "/retroarch/saves"), expectedSaves);
        return renamed;
    }
    // The library check's rows: one per game, under the name its file has.
    bool rowsFollowTheFiles() const {
        std::set<std::string> expected;
        for (int i = 0; i < count_; ++i) {
            const bool isNew =
                qxtest::pathExists(driver_.app() + "/roms/test/" + newStem(i) + ".gba");
            expected.insert(key(isNew ? newStem(i) : oldStem(i)));
        }
        const std::vector<std::string> rows = qxtest::snapshotPaths(driver_.configFolder());
        return rows.size() == expected.size() &&
               std::set<std::string>(rows.begin(), rows.end()) == expected;
    }

private:
    static std::string stem(const char* format, int i) {
        char name[32];
        std::snprintf(name, sizeof name, format, i);
        return name;
    }
    static std::string rom(int i) { return "rom " + std::to_string(i); }
    static std::string save(int i) { return "save " + std::to_string(i); }

    UiDriver& driver_;
    int count_;
};

// The time the log gives the first line that holds `text` after its first `from` bytes, in
// seconds since the log was opened; -1 when there is none.
double loggedAt(const std::string& log, const std::string& text, size_t from = 0) {
    const size_t at = log.find(text, from);
    if (at == std::string::npos) return -1;
    const size_t lineStart = log.rfind('\n', at);
    const size_t open = log.find('[', lineStart == std::string::npos ? 0 : lineStart);
    return std::strtod(log.c_str() + open + 1, nullptr);
}

// The change the worker of Rename all holds at: the record and its first line come first, then
// each game takes four (its line, its move, its save's line, its save's move). `game` counts
// from 1. An undo's mark comes first, then the same four per game, the last game first.
int renameMoveOf(int game) {
    return 2 + 4 * (game - 1) + 1;
}
int undoMoveOf(int game) {
    return 1 + 4 * (game - 1) + 1;
}

class RenameEndsEndToEnd : public ::testing::Test {
protected:
    std::map<std::string, std::string> environment(
        std::map<std::string, std::string> extra = {}) const {
        extra.emplace("ASAN_OPTIONS", "detect_leaks=0");
        return extra;
    }
    std::map<std::string, std::string> heldAt(int change) const {
        fs::remove(gate_);
        return environment({{"QX_TEST_RENAME_HOLD_AT", std::to_string(change)},
                            {"QX_TEST_RENAME_RELEASE", gate_}});
    }
    void release() { qxtest::writeFile(gate_, ""); }
    // The library check has learnt every game (Windows moves no file that its worker holds
    // open).
    void waitForTheCheck(const Games& games) {
        ASSERT_TRUE(qxtest::waitUntil([&] {
            return qxtest::snapshotPaths(driver_.configFolder()).size() ==
                   static_cast<size_t>(games.count());
        })) << driver_.log();
    }
    // The toast's words as the log tells them.
    bool toldOnScreen(const std::string& text, size_t from = 0) {
        return driver_.waitForLog("test build: toast " + text, 300, from);
    }

    qxtest::TempFolder folder_;
    std::string gate_ = folder_.path() + "/release-renames";
    UiDriver driver_{qxtest::testBuild()};
};

TEST_F(RenameEndsEndToEnd, ADrivePulledInRenameAllOrItsUndoEndsItThereAndItIsFinishedOnceBack) {
    Games games(driver_, 4);
    games.write(false);
    qxtest::TempFolder outside;
#if defined(_WIN32)
    // The letter shows the folder above the app folder, the program started from there.
    const std::string stickFolder = fs::path(driver_.app()).parent_path().string();
    qxtest::DriveSlot slot("");
    if (!slot.ready()) GTEST_SKIP() << slot.why();
    ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
    driver_.startFrom(slot.path() + "\\app");
#else
    // The app folder, which is the data folder, goes onto the stick, mounted where it was.
    const std::string stickFolder = outside.path() + "/stick";
    fs::create_directories(stickFolder);
    fs::rename(driver_.app(), stickFolder + "/app");
    qxtest::DriveSlot slot(fs::path(driver_.app()).parent_path().string());
    if (!slot.ready()) GTEST_SKIP() << slot.why();
    ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
    // The log on the stick, which the program writes on to while the stick is pulled.
    driver_.readLogAt(stickFolder + "/app/config/quorvex/logs/halvorn.log");
#endif

    // Rename all, held in the third game's move while the stick is pulled.
    ASSERT_TRUE(driver_.start(heldAt(renameMoveOf(3))));
    ASSERT_TRUE(driver_.waitForLog("first frame shown")) << driver_.log();
    ASSERT_NO_FATAL_FAILURE(qxtest::openRenamePreview(driver_, 4, "1-preview"));
    driver_.pressKey("Return");
    ASSERT_TRUE(driver_.waitForLog("test build: renames held")) << driver_.log();
    ASSERT_TRUE(slot.pull()) << slot.why();
    release();
    EXPECT_TRUE(toldOnScreen(
        "Stopped: the data folder can't be reached. Renamed 2 files. Undo is in Settings"))
        << driver_.log();

    // Back: the session stores the batch's records before it reads them again, and its check
    // finds the games under the names they have.
    size_t logged = driver_.log().size();
    ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
    ASSERT_TRUE(driver_.waitForLog("the data folder is back", 300, logged)) << driver_.log();
    ASSERT_TRUE(driver_.waitForLog(
        "rename-undo.tsv: a rename batch was stopped; the play records of its 2 renames follow "
        "their files",
        300, logged))
        << driver_.log();
    EXPECT_EQ(games.renamedTogether(), 2u);
    ASSERT_TRUE(driver_.waitForLog("library check: 4 games, 0 missing", 300, logged))
        << driver_.log();
    EXPECT_TRUE(games.rowsFollowTheFiles());
    EXPECT_EQ(driver_.stop(), 0) << driver_.log();
    EXPECT_EQ(games.renamedTogether(), 2u);

    // Its Undo, held in its second game's move while the stick is pulled: once back the
    // session finishes it, as a start does.
    ASSERT_TRUE(driver_.start(heldAt(undoMoveOf(2))));
    ASSERT_TRUE(driver_.waitForLog("first frame shown")) << driver_.log();
    ASSERT_TRUE(driver_.waitForLog("library check: 4 games, 0 missing")) << driver_.log();
    driver_.pressKey("F6");
    ASSERT_TRUE(driver_.waitForLog("test build: renames held")) << driver_.log();
    ASSERT_TRUE(slot.pull()) << slot.why();
    release();
    EXPECT_TRUE(toldOnScreen(
        "Stopped: the data folder can't be reached. Restored 1 file names. The rest are "
        "restored once it is back"))
        << driver_.log();
    logged = driver_.log().size();
    ASSERT_TRUE(slot.plug(stickFolder)) << slot.why();
    ASSERT_TRUE(
        driver_.waitForLog("rename-undo.tsv: an undo was stopped; it is finished, 2 "
                           "renames",
                           300, logged))
        << driver_.log();
    EXPECT_EQ(games.renamedTogether(), 0u);
    EXPECT_FALSE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
    ASSERT_TRUE(driver_.waitForLog("library check: 4 games, 0 missing", 300, logged))
        << driver_.log();
    EXPECT_TRUE(games.rowsFollowTheFiles());
    EXPECT_EQ(driver_.stop(), 0) << driver_.log();
    EXPECT_EQ(games.renamedTogether(), 0u);

    // The next start finds every game where it was.
    ASSERT_TRUE(driver_.start(environment()));
    ASSERT_TRUE(driver_.waitForLog("library check: 4 games, 0 missing")) << driver_.log();
    EXPECT_EQ(driver_.log().find("rename-undo.tsv:"), std::string::npos) << driver_.log();
    EXPECT_EQ(driver_.stop(), 0) << driver_.log();
}

// The instants around the save of the batch's records, at the UI thread's changes after the
// worker's: the journal's mark, the library check's rows taking their place, library.tsv.
TEST_F(RenameEndsEndToEnd, AKillAroundTheSaveOfTheRecordsLeavesNoGameMissingAtTheNextStart) {
    struct KillCase {
        const char* where;
        int afterTheWorker;  // the UI thread's change, counted from 0 after the worker's last
    };
    const KillCase cases[] = {
        {"before rename-undo.tsv learns of the records", 0},
        {"once it has, before the check's rows take their place", 1},
        {"once they have, before library.tsv takes the records'", 2},
    };
    for (const KillCase& kill : cases) {
        SCOPED_TRACE(kill.where);
        UiDriver driver(qxtest::testBuild());
        Games games(driver, 3);
        games.write(false);
        const std::string stopped = folder_.path() + "/renames-stopped";
        fs::remove(stopped);
        ASSERT_TRUE(driver.start(environment(
            {{"QX_TEST_RENAME_STOP_AT", std::to_string(2 + 4 * 3 + kill.afterTheWorker)},
             {"QX_TEST_RENAME_STOPPED", stopped}})));
        ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
        ASSERT_NO_FATAL_FAILURE(qxtest::openRenamePreview(driver, 3, "preview"));
        driver.pressKey("Return");
        ASSERT_TRUE(qxtest::waitUntil([&] { return qxtest::pathExists(stopped); })) << driver.log();
        driver.kill();

        ASSERT_TRUE(driver.start(environment()));
        ASSERT_TRUE(driver.waitForLog("library check: 3 games, 0 missing")) << driver.log();
        EXPECT_EQ(games.renamedTogether(), 3u);
        EXPECT_TRUE(games.rowsFollowTheFiles());
        EXPECT_TRUE(driver.waitForFrame());
        EXPECT_EQ(driver.log().find("missing since last time"), std::string::npos) << driver.log();
        EXPECT_EQ(driver.stop(), 0) << driver.log();
    }
}

// 3,000 games renamed by one batch, whose Undo runs on a slow disk.
class ThousandsUndoneEndToEnd : public RenameEndsEndToEnd {
protected:
    void SetUp() override { games_.write(true); }
    std::map<std::string, std::string> slowDisk() const {
        return environment({{"QX_TEST_SLOW_DISK_MS", "4"}});
    }
    // Started with its library check done, and the Undo started and under way.
    void startTheUndo() {
        ASSERT_TRUE(driver_.start(slowDisk()));
        ASSERT_TRUE(driver_.waitForLog("first frame shown")) << driver_.log();
        ASSERT_NO_FATAL_FAILURE(waitForTheCheck(games_));
        driver_.pressKey("F6");
        ASSERT_TRUE(driver_.waitForLog(std::string("Restoring") + kGoesOn)) << driver_.log();
        // The undo reads its record and lists its folders first: under way once the last game,
        // which it restores first, has its old name back.
        const std::string firstRestored =
            driver_.app() + "/roms/test/" + Games::oldStem(games_.count() - 1) + ".gba";
        ASSERT_TRUE(qxtest::waitUntil([&] { return qxtest::pathExists(firstRestored); }))
            << driver_.log();
    }
    void expectFramesAllAlong() {
        EXPECT_EQ(driver_.log().find("NO FRAMES"), std::string::npos) << driver_.log();
        EXPECT_EQ(driver_.log().find("NO FIRST FRAME"), std::string::npos) << driver_.log();
    }

    Games games_{driver_, 3000};
};

TEST_F(ThousandsUndoneEndToEnd, BKeepsTheFramesComingAndTheRestWaitsForTheNextUndo) {
    ASSERT_NO_FATAL_FAILURE(startTheUndo());
    driver_.pressKey("Escape");
    ASSERT_TRUE(toldOnScreen("Stopping after this game...")) << driver_.log();
    ASSERT_TRUE(toldOnScreen("Stopped. Restored ")) << driver_.log();
    ASSERT_TRUE(driver_.waitForFrame()) << driver_.log();
    expectFramesAllAlong();
    const size_t renamed = games_.renamedTogether();
    EXPECT_GT(renamed, 0u);
    EXPECT_LT(renamed, 3000u);
    EXPECT_NE(
        driver_.log().find("test build: toast Stopped. Restored " + std::to_string(3000 - renamed) +
                           " file names. Undo restores the rest"),
        std::string::npos)
        << driver_.log();
    EXPECT_EQ(driver_.stop(), 0) << driver_.log();
    EXPECT_EQ(games_.renamedTogether(), renamed);
    EXPECT_TRUE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
}

TEST_F(ThousandsUndoneEndToEnd, CtrlQEndsTheProgramWithinFiveSeconds) {
    ASSERT_NO_FATAL_FAILURE(startTheUndo());
    std::thread quit([&] { driver_.pressKey("ctrl+q"); });
    const int status = driver_.waitForExit(300);
    quit.join();
    EXPECT_EQ(status, 0) << driver_.log();
    const std::string log = driver_.log();
    const double asked =
        loggedAt(log, "the session ends: the undo stops with the game it is moving");
    const double closed = loggedAt(log, "Quorvex closed");
    ASSERT_GE(asked, 0) << log;
    ASSERT_GE(closed, 0) << log;
    EXPECT_LT(closed - asked, 5.0) << log;
    expectFramesAllAlong();
    const size_t renamed = games_.renamedTogether();
    EXPECT_GT(renamed, 0u);
    EXPECT_TRUE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
}

TEST_F(ThousandsUndoneEndToEnd, AfterAKillTheNextStartDrawsAtOnceAndSaysItFinishesTheUndo) {
    ASSERT_NO_FATAL_FAILURE(startTheUndo());
    // Killed once the undo has given a hundred games their names back.
    ASSERT_TRUE(qxtest::waitUntil([&] {
        return qxtest::pathExists(driver_.app() + "/roms/test/" + Games::oldStem(2900) + ".gba");
    })) << driver_.log();
    driver_.kill();

    ASSERT_TRUE(driver_.start(slowDisk()));
    ASSERT_TRUE(driver_.waitForLog("rename-undo.tsv: an undo was stopped; it is finished, "))
        << driver_.log();
    const std::string log = driver_.log();
    const double firstFrame = loggedAt(log, "first frame shown");
    ASSERT_GE(firstFrame, 0) << log;
    EXPECT_LT(firstFrame, 10.0) << log;
    // The frames say what it does meanwhile.
    const double said = loggedAt(log, "on screen: Finishing the undo that was stopped");
    ASSERT_GE(said, 0) << log;
    EXPECT_LE(said, firstFrame) << log;
    EXPECT_LT(firstFrame, loggedAt(log, "rename-undo.tsv: an undo was stopped; it is finished"))
        << log;
    ASSERT_TRUE(driver_.waitForLog("main loop starting")) << driver_.log();
    expectFramesAllAlong();
    EXPECT_EQ(driver_.stop(), 0) << driver_.log();
    EXPECT_EQ(games_.renamedTogether(), 0u);
    EXPECT_FALSE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
}

}  // namespace
