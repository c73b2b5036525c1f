// The library tools as the interface runs them, against the real workers on a temporary data
// folder: the library check's start, findings, value and toast; the file-name check's result,
// the renames with their covers, play records and snapshot rows, and the undo; the backups'
// messages; the progress lines; the shut-down's stops.
#include <gtest/gtest.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "library/systems_file.h"
#include "platform/buttons.h"
#include "platform/data_paths.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "tests/support/name_fixer_fixture.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif
#include "tests/support/unreadable_file.h"
#include "tests/ui/game_library_fixture.h"
#include "tools/backups.h"
#include "ui/overlays/game_options.h"
#include "ui/overlays/tool_panels.h"
#include "ui/screens/home_parts.h"
#include "ui/session/frame_input.h"
#include "ui/session/job_results.h"
#include "ui/session/library_tools.h"
#include "ui/session/toast.h"
#include "ui/session/ui_session.h"

namespace {

using namespace std::chrono_literals;
using namespace ui;
using namespace tools;

// Holds a worker at a known point (its test hook calls hold) until the test releases it.
struct Gate {
    std::binary_semaphore reached{0};
    std::binary_semaphore proceed{0};
    void hold() {
        reached.release();
        ASSERT_TRUE(proceed.try_acquire_for(60s));
    }
    bool awaitReached() { return reached.try_acquire_for(60s); }
    void release() { proceed.release(); }
};

class LibraryToolsTest : public qxtest::GameLibraryTest {
protected:
    void TearDown() override {
        setBackupWorkerHookForTest({});
        setLibraryWorkerWaitHookForTest({});
        setRenameStepHookForTest({});
        GameLibraryTest::TearDown();
    }

    static library::System snes() { return qxtest::snesSystem(); }
    std::string local(const std::string& relative) const { return data() + "/" + relative; }
    void setTime(const std::string& relative, time_t when) {
        struct utimbuf times = {when, when};
        ASSERT_EQ(utime(local(relative).c_str(), &times), 0);
    }
    // One whole library check of the session's games, its result taken as a frame does.
    void check() {
        startLibrarySnapshot(ui);
        ui.librarySnapshot.join();
        ui.toastText.clear();
        takeLibraryCheckResult(ui);
    }
    std::vector<std::string> snapshotPaths() {
        std::vector<SnapRecord> rows;
        EXPECT_TRUE(LibrarySnapshot::load(platform::kLibrarySnapshotFile, rows));
        std::vector<std::string> paths;
        for (const SnapRecord& row : rows) paths.push_back(row.path);
        return paths;
    }
    // One whole file-name check, its result taken as a frame does.
    void checkNames() {
        ui.fixFileNames();
        ui.nameFixer.join();
        takeNameCheckResult(ui);
    }
    // A run's end taken as the frames take it: once the library check, which it stops, has
    // ended.
    void takeRunResult() {
        ui.renameRun.join();
        takeRenameResult(ui);
        ui.librarySnapshot.join();
        takeRenameResult(ui);
    }
    // Rename all and Undo to their end, their results taken as a frame does.
    void renameAllToTheEnd() {
        renameAll(ui);
        takeRunResult();
    }
    void undoToTheEnd() {
        ui.undoLastRename();
        takeRunResult();
    }
    void writeDat(const std::string& roms) {
        qxtest::writeFile(local("config/quorvex/dats/snes.dat"),
                          "<?xml version=\"1.0\"?>\n<datafile>\n" + roms + "</datafile>\n");
    }
};

// A ROM folder that the scan read only up to its entry budget is said on the screen: after
// "All N games" in the check's panel, and once a run as a standing notice. (The scan's own
// test fills a folder past the budget; here the system is marked as that scan leaves it.)
TEST_F(LibraryToolsTest, AFolderReadOnlyInPartIsSaidInTheCheckAndOnceARun) {
    rom("snes", "Game.sfc", "game");
    rom("gba", "Game.gba", "game");
    start({snes(), gbaSystem("Game Boy Advance", "gba")});
    check();
    tellCutScans(ui);
    EXPECT_EQ(ui.toastText, "");
    EXPECT_EQ(libraryCheckSummary(ui, libraryChangeLines(ui)),
              "All 2 games are where Quorvex last saw them.");

    ui.systems[1].scanCut = true;
    const std::string cut =
        "Only the first 50000 entries of " + platform::shownPath(local("roms/gba")) + " were read";
    EXPECT_EQ(cutScanText(ui), cut);
    EXPECT_EQ(libraryCheckSummary(ui, libraryChangeLines(ui)),
              "All 2 games are where Quorvex last saw them. " + cut + ".");
    tellCutScans(ui);
    EXPECT_EQ(ui.toastText, cut);
    // The next session of the run scans again and finds the same.
    ui.toastText.clear();
    tellCutScans(ui);
    EXPECT_EQ(ui.toastText, "");

    ui.systems[0].scanCut = true;
    EXPECT_EQ(cutScanText(ui), "Only the first 50000 entries of " +
                                   platform::shownPath(local("roms/snes")) +
                                   " were read, and of 1 other ROM folder");
    // The findings' summary says nothing of "all".
    std::filesystem::remove(local("roms/snes/Game.sfc"));
    library::scanSystem(ui.systems[0], 0);
    check();
    EXPECT_EQ(libraryCheckSummary(ui, libraryChangeLines(ui)),
              "1 missing, 0 changed since Quorvex last checked. Restore them, or accept the SD "
              "card as it is now.");
}

TEST_F(LibraryToolsTest, TheCheckSeesEveryGameAndNamesWhatWentMissingOrChanged) {
    rom("snes", "Game (USA).sfc", "game");
    rom("snes", "Changed.sfc", "before");
    rom("snes", "Kept.sfc", "kept");
    rom("gba", "Lost.gba", "lost");
    start({snes(), gbaSystem("Game Boy Advance", "gba")});
    EXPECT_EQ(libraryCheckValue(ui), "Not checked yet");
    check();
    EXPECT_EQ(ui.toastText, "");  // a first check only learns the files
    EXPECT_EQ(libraryCheckValue(ui), "All 4 games OK");
    EXPECT_EQ(snapshotPaths(), (std::vector<std::string>{
                                   "sdmc:/roms/gba/Lost.gba", "sdmc:/roms/snes/Changed.sfc",
                                   "sdmc:/roms/snes/Game (USA).sfc", "sdmc:/roms/snes/Kept.sfc"}));

    std::filesystem::remove(local("roms/snes/Game (USA).sfc"));
    qxtest::writeFile(local("roms/snes/Changed.sfc"), "after!");
    setTime("roms/snes/Changed.sfc", 1500000000);
    // The rescan drops the removed game and starts the check again.
    ui.rescanAll();
    ui.librarySnapshot.join();
    takeLibraryCheckResult(ui);
    EXPECT_EQ(ui.toastText,
              "1 game is missing, 1 changed since last time. See Settings > Library check");
    const std::vector<LibraryCheckLine> lines = libraryChangeLines(ui);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "SNES  \xC2\xB7  Game (USA)");
    EXPECT_TRUE(lines[0].missing);
    EXPECT_EQ(lines[1].text, "SNES  \xC2\xB7  Changed");
    EXPECT_FALSE(lines[1].missing);
    EXPECT_EQ(libraryCheckValue(ui), "2 need a look");
    // Taken once.
    ui.toastText.clear();
    takeLibraryCheckResult(ui);
    EXPECT_EQ(ui.toastText, "");

    // While a check runs the value counts it and the panel stays shut.
    Gate gate;
    ui.librarySnapshot.beforeFile = [&](int32_t) { gate.hold(); };
    startLibrarySnapshot(ui);
    ASSERT_TRUE(gate.awaitReached());
    EXPECT_EQ(libraryCheckValue(ui), "Checking 1/3");
    ui.openLibraryCheck();
    EXPECT_FALSE(ui.libraryCheckOpen);
    EXPECT_EQ(ui.toastText, "Still checking your games...");
    ui.librarySnapshot.beforeFile = [](int32_t) {};
    gate.release();
    ui.librarySnapshot.join();
    ui.openLibraryCheck();
    EXPECT_TRUE(ui.libraryCheckOpen);
    EXPECT_EQ(ui.libraryCheckScroll, 0);
}

TEST_F(LibraryToolsTest, ProgressLinesShowWhileTheirJobsRun) {
    EXPECT_FALSE(nameCheckProgress(ui));
    EXPECT_FALSE(backupProgress(ui));
    EXPECT_FALSE(libraryCheckProgress(ui));

    ui.nameFixer.running = true;
    ui.nameFixer.checked = 3;
    ui.nameFixer.total = 12;
    const auto names = nameCheckProgress(ui);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->text, "Checking names 3/12 \xC2\xB7 ");
    EXPECT_FLOAT_EQ(names->fill, 0.25f);
    ui.nameFixer.total = 0;
    EXPECT_FLOAT_EQ(nameCheckProgress(ui)->fill, 3.0f);  // over max(total, 1)
    ui.nameFixer.running = false;

    ui.backups.running = true;
    EXPECT_EQ(backupProgress(ui)->text, "Backing up saves and settings...");
    EXPECT_FLOAT_EQ(backupProgress(ui)->fill, 0.0f);  // nothing collected yet
    ui.backups.total = 8;
    ui.backups.done = 2;
    EXPECT_FLOAT_EQ(backupProgress(ui)->fill, 0.25f);
    // The start-up backup shows its line once it has found itself due and collected its set.
    ui.backups.automatic = true;
    EXPECT_TRUE(backupProgress(ui));
    ui.backups.total = 0;
    EXPECT_FALSE(backupProgress(ui));
    ui.backups.automatic = false;
    ui.backups.running = false;

    // Only a check of more than 50 files, and only until its last file.
    LibrarySnapshot& check = ui.librarySnapshot;
    check.running = true;
    check.total = 50;
    check.done = 10;
    EXPECT_FALSE(libraryCheckProgress(ui));
    check.total = 51;
    ASSERT_TRUE(libraryCheckProgress(ui));
    EXPECT_EQ(libraryCheckProgress(ui)->text, "Checking your games 10/51");
    check.done = 51;
    EXPECT_FALSE(libraryCheckProgress(ui));
    check.running = false;
}

TEST_F(LibraryToolsTest, TheNameCheckResultOpensThePreviewOrSaysWhy) {
    NameFixer& fixer = ui.nameFixer;
    const auto finish = [&](int32_t dats, std::vector<FixRename> rows,
                            std::vector<std::string> emptyDats = {},
                            std::vector<std::string> unusedDats = {}) {
        fixer.datsFound = dats;
        fixer.results = std::move(rows);
        fixer.emptyDats = std::move(emptyDats);
        fixer.unusedDats = std::move(unusedDats);
        fixer.datsSought = {{"gba.dat", "Game Boy Advance"}};
        fixer.finished = true;
        ui.toastText.clear();
        takeNameCheckResult(ui);
        EXPECT_FALSE(fixer.finished);
    };
    finish(0, {});
    EXPECT_EQ(ui.toastText, "No DAT files yet. Add them to " +
                                platform::shownPath(data() + "/config/quorvex/dats/") +
                                " (or send them over Wi-Fi)");
    finish(0, {}, {"snes.dat"});
    EXPECT_EQ(ui.toastText, "snes.dat holds no XML DAT entries");
    finish(0, {}, {}, {"Sony - PlayStation.dat"});
    EXPECT_EQ(ui.toastText,
              "No DAT file matched: looked for gba.dat or a DAT named Game Boy Advance in its "
              "header; found Sony - PlayStation.dat");
    finish(2, {});
    EXPECT_EQ(ui.toastText, "All checked file names already match");
    EXPECT_FALSE(ui.renamePreviewOpen);

    ui.settingsOpen = true;
    ui.renamePreviewScroll = 4;
    const std::vector<FixRename> rows = {{"sdmc:/roms/snes", "a.sfc", "A (USA).sfc", false},
                                         {"sdmc:/roms/snes", "b.sfc", "B (USA).sfc", true}};
    finish(1, rows);
    EXPECT_EQ(ui.toastText, "");
    EXPECT_TRUE(ui.renamePreviewOpen);
    EXPECT_FALSE(ui.settingsOpen);
    EXPECT_EQ(ui.renameRows, rows);
    EXPECT_EQ(ui.renamePreviewScroll, 0);
}

TEST_F(LibraryToolsTest, RenamingCarriesCoversRecordsAndTheCheckAndUndoBringsThemBack) {
    rom("snes", "mario.sfc", "mario bytes");
    rom("snes", "tom.sfc", "tom bytes");
    rom("snes", "covers/mario.png", "mario cover");
    rom("snes", "covers/tom.jpg", "tom cover");
    writeDat(qxtest::datRom("Super Mario World (USA).sfc", "mario bytes") +
             qxtest::datRom("Tom &amp; Jerry (Europe).sfc", "tom bytes"));
    start({snes(), gbaSystem("Empty", "empty")});
    record(0, "mario.sfc").fav = true;
    record(0, "mario.sfc").play_seconds = 600;
    check();

    ui.fixFileNames();
    EXPECT_EQ(ui.toastText, "Checking file names in the background");
    ui.nameFixer.join();
    takeNameCheckResult(ui);
    ASSERT_TRUE(ui.renamePreviewOpen);
    ASSERT_EQ(ui.renameRows.size(), 2u);

    renameAllToTheEnd();
    EXPECT_FALSE(ui.renamePreviewOpen);
    EXPECT_TRUE(ui.renameRows.empty());
    EXPECT_EQ(ui.toastText, "Renamed 2 files. Undo is in Settings");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/Super Mario World (USA).sfc")), "mario bytes");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/Tom & Jerry (Europe).sfc")), "tom bytes");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/covers/Super Mario World (USA).png")),
              "mario cover");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/covers/Tom & Jerry (Europe).jpg")), "tom cover");
    EXPECT_FALSE(qxtest::pathExists(local("roms/snes/mario.sfc")));
    library::Library saved;
    saved.load();
    EXPECT_EQ(saved.entries.count("sdmc:/roms/snes/mario.sfc"), 0u);
    EXPECT_TRUE(saved.entries["sdmc:/roms/snes/Super Mario World (USA).sfc"].fav);
    EXPECT_EQ(saved.entries["sdmc:/roms/snes/Super Mario World (USA).sfc"].play_seconds, 600);
    // The rescan shows the new names, and the check knows them as the same files.
    EXPECT_EQ(titles(ui.systems[0]),
              (std::vector<std::string>{"Super Mario World (USA)", "Tom & Jerry (Europe)"}));
    ui.librarySnapshot.join();
    ui.toastText.clear();
    takeLibraryCheckResult(ui);
    EXPECT_EQ(ui.toastText, "");
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    EXPECT_EQ(snapshotPaths(),
              (std::vector<std::string>{"sdmc:/roms/snes/Super Mario World (USA).sfc",
                                        "sdmc:/roms/snes/Tom & Jerry (Europe).sfc"}));

    undoToTheEnd();
    EXPECT_EQ(ui.toastText, "Restored 2 file names");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/mario.sfc")), "mario bytes");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/covers/tom.jpg")), "tom cover");
    saved.load();
    EXPECT_TRUE(saved.entries["sdmc:/roms/snes/mario.sfc"].fav);
    EXPECT_EQ(titles(ui.systems[0]), (std::vector<std::string>{"mario", "tom"}));
    ui.librarySnapshot.join();
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    EXPECT_EQ(snapshotPaths(),
              (std::vector<std::string>{"sdmc:/roms/snes/mario.sfc", "sdmc:/roms/snes/tom.sfc"}));
    undoToTheEnd();
    EXPECT_EQ(ui.toastText, "Nothing to undo");

    // A check asked to stop while it runs says so, and ends with nothing to rename.
    Gate gate;
    ui.nameFixer.onFileStart = [&](const std::string&) { gate.hold(); };
    ui.fixFileNames();
    ASSERT_TRUE(gate.awaitReached());
    ui.fixFileNames();
    EXPECT_EQ(ui.toastText, "Stopping the file-name check...");
    EXPECT_TRUE(ui.nameFixer.cancel);
    gate.release();
    ui.nameFixer.join();
    takeNameCheckResult(ui);
    EXPECT_EQ(ui.toastText, "All checked file names already match");
}

// Rename all runs on a worker under the open preview, with its progress line; held in a game's
// move, B stops it once that game and its save have moved, and the result counts the games
// renamed. An undo asked for meanwhile waits for that end, and brings those games back.
TEST_F(LibraryToolsTest, RenameAllRunsInTheBackgroundAndAStopEndsItBetweenTwoGames) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"alpha", "Alpha (USA)"}, {"beta", "Beta (USA)"}, {"gamma", "Gamma (USA)"}};
    std::string dat;
    for (const auto& [from, to] : names) {
        rom("snes", from + ".sfc", from + " bytes");
        qxtest::writeFile(local("retroarch/saves/" + from + ".srm"), from + " save");
        dat += qxtest::datRom(to + ".sfc", from + " bytes");
    }
    writeDat(dat);
    start({snes()});
    for (const auto& [from, to] : names) record(0, from + ".sfc").plays = 2;
    ASSERT_TRUE(ui.library.save());
    checkNames();
    ASSERT_EQ(ui.renameRows.size(), 3u);
    const std::vector<FixRename> rows = ui.renameRows;

    // The worker's changes: the record and its first line, then each game's line and move and
    // its save's line and move. It is held in the second game's move, then in the undo's first
    // change; the UI thread's own changes (the records' mark) pass.
    Gate gate;
    const std::thread::id uiThread = std::this_thread::get_id();
    int workerSteps = 0;
    setRenameStepHookForTest([&] {
        if (std::this_thread::get_id() == uiThread) return;
        const int step = workerSteps++;
        if (step == 7 || step == 10) gate.hold();
    });
    renameAll(ui);
    ASSERT_TRUE(gate.awaitReached());
    EXPECT_TRUE(ui.renamePreviewOpen);
    ASSERT_TRUE(renameProgress(ui));
    EXPECT_EQ(renameProgress(ui)->text, "Renaming 2/3\xE2\x80\xA6");
    EXPECT_FLOAT_EQ(renameProgress(ui)->fill, 2.0f / 3.0f);
    // A does nothing more; B stops; Undo waits.
    renamePreviewInput(ui, {platform::kButtonA, {}});
    EXPECT_FALSE(ui.renameRun.stopRequested);
    renamePreviewInput(ui, {platform::kButtonB, {}});
    EXPECT_EQ(ui.toastText, "Stopping after this game...");
    EXPECT_TRUE(ui.renamePreviewOpen);
    ui.undoLastRename();
    EXPECT_EQ(ui.toastText, "Undo starts once the renames end");
    gate.release();
    takeRunResult();
    EXPECT_EQ(ui.toastText, "Stopped. Renamed 2 files. Undo is in Settings");

    // Held before its first change, the undo leaves the stopped batch to be seen: each game with
    // its save and record under one name, the first two under the new ones.
    ASSERT_TRUE(gate.awaitReached());
    EXPECT_TRUE(ui.renamePreviewOpen);
    EXPECT_EQ(renameProgress(ui)->text, "Restoring\xE2\x80\xA6");
    library::Library saved;
    ASSERT_TRUE(saved.load());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string stem = fileStem(rows[i].from);
        const std::string name = fileStem(i < 2 ? rows[i].to : rows[i].from);
        EXPECT_EQ(qxtest::readFile(local("roms/snes/" + name + ".sfc")), stem + " bytes");
        EXPECT_EQ(qxtest::readFile(local("retroarch/saves/" + name + ".srm")), stem + " save");
        EXPECT_EQ(saved.entries["sdmc:/roms/snes/" + name + ".sfc"].plays, 2);
    }
    EXPECT_EQ(saved.entries.size(), 3u);
    gate.release();
    takeRunResult();
    EXPECT_EQ(ui.toastText, "Restored 2 file names");
    EXPECT_FALSE(ui.renamePreviewOpen);
    ASSERT_TRUE(saved.load());
    for (const auto& [from, to] : names) {
        EXPECT_EQ(qxtest::readFile(local("roms/snes/" + from + ".sfc")), from + " bytes");
        EXPECT_EQ(qxtest::readFile(local("retroarch/saves/" + from + ".srm")), from + " save");
        EXPECT_EQ(saved.entries["sdmc:/roms/snes/" + from + ".sfc"].plays, 2);
    }
    EXPECT_FALSE(NameFixer::hasUndo());
}

TEST_F(LibraryToolsTest, ACaseOnlyRenameTakesTheNewLettersAndTheCheckStillKnowsTheGame) {
    rom("snes", "super mario.sfc", "mario bytes");
    rom("snes", "covers/super mario.png", "mario cover");
    writeDat(qxtest::datRom("Super Mario.sfc", "mario bytes"));
    start({snes()});
    record(0, "super mario.sfc").plays = 7;
    ASSERT_TRUE(ui.library.save());
    check();
    // The folder's entries as it lists them, letter for letter.
    const auto names = [&](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(local(folder))) {
            if (entry.is_regular_file()) found.push_back(entry.path().filename().string());
        }
        return found;
    };

    checkNames();
    ASSERT_EQ(ui.renameRows.size(), 1u);
    renameAllToTheEnd();
    EXPECT_EQ(ui.toastText, "Renamed 1 files. Undo is in Settings");
    EXPECT_EQ(names("roms/snes"), std::vector<std::string>{"Super Mario.sfc"});
    EXPECT_EQ(names("roms/snes/covers"), std::vector<std::string>{"Super Mario.png"});
    EXPECT_EQ(titles(ui.systems[0]), std::vector<std::string>{"Super Mario"});
    library::Library saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.entries["sdmc:/roms/snes/Super Mario.sfc"].plays, 7);
    // The next check finds the game where its record is: nothing went missing.
    check();
    EXPECT_EQ(ui.toastText, "");
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    EXPECT_EQ(snapshotPaths(), std::vector<std::string>{"sdmc:/roms/snes/Super Mario.sfc"});

    undoToTheEnd();
    EXPECT_EQ(ui.toastText, "Restored 1 file names");
    EXPECT_EQ(names("roms/snes"), std::vector<std::string>{"super mario.sfc"});
    EXPECT_EQ(names("roms/snes/covers"), std::vector<std::string>{"super mario.png"});
    check();
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    EXPECT_EQ(snapshotPaths(), std::vector<std::string>{"sdmc:/roms/snes/super mario.sfc"});
}

TEST_F(LibraryToolsTest, AnUndoThatCantRestoreAFileSaysHowManyAndWhyAndOverwritesNothing) {
    platform::openLog(data());
    rom("snes", "mario.sfc", "mario bytes");
    rom("snes", "tom.sfc", "tom bytes");
    writeDat(qxtest::datRom("Super Mario World (USA).sfc", "mario bytes") +
             qxtest::datRom("Tom (USA).sfc", "tom bytes"));
    start({snes()});
    record(0, "mario.sfc").plays = 3;
    record(0, "tom.sfc").plays = 4;
    ASSERT_TRUE(ui.library.save());
    checkNames();
    ASSERT_EQ(ui.renameRows.size(), 2u);
    renameAllToTheEnd();
    ASSERT_EQ(ui.toastText, "Renamed 2 files. Undo is in Settings");
    // Windows moves no file that the check's worker holds open.
    ui.librarySnapshot.join();

    // A new file under one of the old names.
    rom("snes", "tom.sfc", "a new tom");
    undoToTheEnd();
    EXPECT_EQ(ui.toastText, "Restored 1 file names. 1 couldn't be: another file has its old name");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/mario.sfc")), "mario bytes");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/tom.sfc")), "a new tom");
    EXPECT_EQ(qxtest::readFile(local("roms/snes/Tom (USA).sfc")), "tom bytes");
    EXPECT_NE(qxtest::readFile(data() + "/halvorn.log")
                  .find("rename undo: sdmc:/roms/snes/Tom (USA).sfc couldn't be restored to "
                        "tom.sfc: another file has its old name"),
              std::string::npos);
    // Each record stays with its file.
    library::Library saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.entries["sdmc:/roms/snes/mario.sfc"].plays, 3);
    EXPECT_EQ(saved.entries["sdmc:/roms/snes/Tom (USA).sfc"].plays, 4);
    EXPECT_EQ(saved.entries.count("sdmc:/roms/snes/tom.sfc"), 0u);
}

TEST_F(LibraryToolsTest, NoFileIsRenamedOrRestoredWhileTheRecordsCantBeRead) {
    rom("snes", "mario.sfc", "mario bytes");
    writeDat(qxtest::datRom("Super Mario World (USA).sfc", "mario bytes"));
    start({snes()});
    record(0, "mario.sfc").fav = true;
    record(0, "mario.sfc").plays = 9;
    ASSERT_TRUE(ui.library.save());
    ui.fixFileNames();
    ui.nameFixer.join();
    takeNameCheckResult(ui);
    ASSERT_EQ(ui.renameRows.size(), 1u);
    const std::string newKey = "sdmc:/roms/snes/Super Mario World (USA).sfc";
    {
        qxtest::UnreadableFile held(libraryFile());
        ASSERT_TRUE(held.held());
        EXPECT_FALSE(ui.library.load());
        renameAllToTheEnd();
        EXPECT_EQ(ui.toastText,
                  "Files can't be renamed now: library.tsv can't be read, and its records must "
                  "move with them");
        EXPECT_TRUE(qxtest::pathExists(local("roms/snes/mario.sfc")));
        EXPECT_FALSE(NameFixer::hasUndo());
        EXPECT_TRUE(ui.renamePreviewOpen);
    }
    // Once it reads, the same press renames the file, its record with it.
    renameAllToTheEnd();
    EXPECT_EQ(ui.toastText, "Renamed 1 files. Undo is in Settings");
    EXPECT_EQ(ui.library.entries[newKey].plays, 9);

    {
        qxtest::UnreadableFile held(libraryFile());
        ASSERT_TRUE(held.held());
        EXPECT_FALSE(ui.library.load());
        undoToTheEnd();
        EXPECT_EQ(ui.toastText,
                  "File names can't be restored now: library.tsv can't be read, and its records "
                  "must move with them");
        EXPECT_TRUE(qxtest::pathExists(local("roms/snes/Super Mario World (USA).sfc")));
    }
    undoToTheEnd();
    EXPECT_EQ(ui.toastText, "Restored 1 file names");
    library::Library saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.entries.count(newKey), 0u);
    EXPECT_TRUE(saved.entries["sdmc:/roms/snes/mario.sfc"].fav);
    EXPECT_EQ(saved.entries["sdmc:/roms/snes/mario.sfc"].plays, 9);
}

#ifndef _WIN32
TEST_F(LibraryToolsTest, ABatchWhoseRecordsArentSavedYetKeepsTheNextOneBack) {
    rom("snes", "mario.sfc", "mario bytes");
    rom("snes", "tom.sfc", "tom bytes");
    writeDat(qxtest::datRom("Super Mario World (USA).sfc", "mario bytes") +
             qxtest::datRom("Tom (USA).sfc", "tom bytes"));
    start({snes()});
    record(0, "mario.sfc").plays = 9;
    record(0, "tom.sfc").plays = 4;
    ASSERT_TRUE(ui.library.save());
    ui.fixFileNames();
    ui.nameFixer.join();
    takeNameCheckResult(ui);
    ASSERT_EQ(ui.renameRows.size(), 2u);
    const bool tomFirst = ui.renameRows[0].from == "tom.sfc";
    const std::vector<FixRename> second = {ui.renameRows[tomFirst ? 0 : 1]};
    ui.renameRows = {ui.renameRows[tomFirst ? 1 : 0]};
    {
        // A full disk: the first batch's records wait in memory and in its journal.
        qxtest::FileSizeLimit full(64);
        renameAllToTheEnd();
        EXPECT_EQ(ui.toastText, "Renamed 1 files. Undo is in Settings");
    }
    ui.renameRows = second;
    ui.renamePreviewOpen = true;
    renameAllToTheEnd();
    EXPECT_EQ(ui.toastText,
              "Files can't be renamed now: the records of the last renames can't be saved yet");
    EXPECT_TRUE(qxtest::pathExists(local("roms/snes/tom.sfc")));
    // Once a save holds them, the next batch goes ahead.
    ASSERT_TRUE(ui.library.save());
    renameAllToTheEnd();
    EXPECT_EQ(ui.toastText, "Renamed 1 files. Undo is in Settings");
}
#endif

TEST_F(LibraryToolsTest, RenameAllsResultIsSeenBeforeTheCheckFindingItsRescanBrings) {
    rom("snes", "mario.sfc", "mario bytes");
    rom("snes", "tom.sfc", "tom bytes");
    rom("snes", "Lost.sfc", "lost");
    writeDat(qxtest::datRom("Super Mario World (USA).sfc", "mario bytes") +
             qxtest::datRom("Tom (USA).sfc", "tom bytes"));
    start({snes()});
    check();
    std::filesystem::remove(local("roms/snes/Lost.sfc"));
    ui.fixFileNames();
    ui.nameFixer.join();
    takeNameCheckResult(ui);
    ASSERT_EQ(ui.renameRows.size(), 2u);

    renameAllToTheEnd();
    ui.librarySnapshot.join();
    takeLibraryCheckResult(ui);
    EXPECT_EQ(ui.toastText, "Renamed 2 files. Undo is in Settings");
    // The finding follows once the result's time has run out.
    showWaitingNotice(ui, ui.toastUntil - 1);
    EXPECT_EQ(ui.toastText, "Renamed 2 files. Undo is in Settings");
    showWaitingNotice(ui, ui.toastUntil);
    EXPECT_EQ(ui.toastText, "1 game is missing since last time. See Settings > Library check");
}

TEST_F(LibraryToolsTest, AGameDeletedThroughItsOptionsIsNotReportedMissing) {
    for (const char* name : {"Alpha.sfc", "Beta.sfc", "Gamma.sfc"}) rom("snes", name, name);
    start({snes()});
    check();
    const auto deleteGame = [&](const std::string& title) {
        select(0, title);
        const library::Game game = ui.systems[0].games[static_cast<size_t>(ui.systems[0].selected)];
        pressDeleteGame(ui, game, 1000);
        pressDeleteGame(ui, game, 1001);
        EXPECT_EQ(ui.toastText, "Deleted " + title);
    };

    deleteGame("Beta");
    EXPECT_EQ(snapshotPaths(),
              (std::vector<std::string>{"sdmc:/roms/snes/Alpha.sfc", "sdmc:/roms/snes/Gamma.sfc"}));
    check();
    EXPECT_EQ(ui.toastText, "");
    EXPECT_EQ(libraryCheckValue(ui), "All 2 games OK");

    // Deleted while a check runs that has yet to look at it.
    Gate gate;
    ui.librarySnapshot.beforeFile = [&](int32_t index) {
        if (index == 0) gate.hold();
    };
    startLibrarySnapshot(ui);
    ASSERT_TRUE(gate.awaitReached());
    deleteGame("Gamma");
    gate.release();
    ui.librarySnapshot.join();
    ui.toastText.clear();
    takeLibraryCheckResult(ui);
    EXPECT_EQ(ui.toastText, "");
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    EXPECT_EQ(snapshotPaths(), std::vector<std::string>{"sdmc:/roms/snes/Alpha.sfc"});
}

TEST_F(LibraryToolsTest, AnUnreadableSystemsFileIsToldByItsCauseAndItsGamesAreNotMissing) {
    rom("snes", "Alpha.sfc", "Alpha.sfc");
    start({snes()});
    check();
    qxtest::writeFile(local("config/quorvex/systems.ini"),
                      "SNES|sdmc:/roms/snes|sdmc:/switch/quorvex/cores/snes.nro|sfc|rom|#3050A0\n");
    {
        qxtest::UnreadableFile held(local("config/quorvex/systems.ini"));
        ASSERT_TRUE(held.held());
        ui.systems = library::loadSystems(nullptr, &ui.systemsReadError);
    }
    EXPECT_TRUE(ui.systems.empty());
#ifdef _WIN32
    EXPECT_EQ(noSystemsText(ui), "systems.ini can't be read: another program is using systems.ini");
#else
    EXPECT_EQ(noSystemsText(ui), "systems.ini can't be read: permission denied");
#endif
    ui.rescanAll();
    ui.librarySnapshot.join();
    ui.toastText.clear();
    takeLibraryCheckResult(ui);
    EXPECT_EQ(ui.toastText, "");
    EXPECT_TRUE(libraryChangeLines(ui).empty());
    EXPECT_EQ(snapshotPaths(), std::vector<std::string>{"sdmc:/roms/snes/Alpha.sfc"});
}

TEST_F(LibraryToolsTest, BackupsSpeakAsAskedAndTheStartUpOneOnlyWhenItFails) {
    qxtest::writeFile(local("config/quorvex/settings.ini"), "media=true\n");
    ui.backUpNow();
    EXPECT_EQ(ui.toastText, "Backing up saves, states and settings...");
    ui.backups.join();
    takeBackupResult(ui);
    EXPECT_EQ(ui.toastText, "Backed up 1 files (saves, states and settings)");

    ui.toastText.clear();
    ui.backups.start(true);
    ui.backups.join();
    takeBackupResult(ui);
    EXPECT_EQ(ui.toastText, "");

    // A backups "folder" that is a file: the archive can't be made, and that is said.
    std::filesystem::remove_all(local("config/quorvex/backups"));
    qxtest::writeFile(local("config/quorvex/backups"), "not a folder");
    ui.backups.start(true);
    ui.backups.join();
    takeBackupResult(ui);
    EXPECT_EQ(ui.toastText, "Backup failed: Couldn't create the backup file");

    Gate gate;
    setBackupWorkerHookForTest([&] { gate.hold(); });
    ui.backUpNow();
    ASSERT_TRUE(gate.awaitReached());
    ui.backUpNow();
    EXPECT_EQ(ui.toastText, "A backup is already running");
    gate.release();
    ui.backups.join();
}

TEST_F(LibraryToolsTest, ShutDownStopsTheCheckThenWaitsForTheBackupThenStopsTheNameCheck) {
    for (int i = 0; i < 3; ++i) rom("snes", "game" + std::to_string(i) + ".sfc", "bytes");
    writeDat(qxtest::datRom("Game (USA).sfc", "bytes"));
    qxtest::writeFile(local("config/quorvex/saves/a.srm"), "save");
    start({snes()});
    check();
    const std::string snapshot = qxtest::readFile(local("config/quorvex/library-snapshot.tsv"));
    qxtest::writeFile(local("config/quorvex/rename-undo.tsv"),
                      "sdmc:/roms/snes\told.sfc\tnew.sfc\n");

    // Each worker is held at a known point until the test lets it go.
    Gate check, backup, names;
    ui.librarySnapshot.beforeFile = [&](int32_t) { check.hold(); };
    setBackupWorkerHookForTest([&] { backup.hold(); });
    ui.nameFixer.onFileStart = [&](const std::string&) { names.hold(); };
    // A changed file, so that the check would write a new snapshot if it went on.
    qxtest::writeFile(local("roms/snes/game0.sfc"), "other");
    setTime("roms/snes/game0.sfc", 1500000000);
    startLibrarySnapshot(ui);
    ui.backups.start(false);
    ui.fixFileNames();
    ASSERT_TRUE(check.awaitReached());
    ASSERT_TRUE(backup.awaitReached());
    ASSERT_TRUE(names.awaitReached());

    // The shut-down tells which worker it waits for next; the test looks at each such moment.
    std::vector<LibraryWorker> waits;
    std::counting_semaphore<3> waiting{0};
    setLibraryWorkerWaitHookForTest([&](LibraryWorker worker) {
        waits.push_back(worker);
        waiting.release();
    });
    std::thread shutDown([&] { stopLibraryWorkers(ui); });
    EXPECT_TRUE(waiting.try_acquire_for(60s));
    EXPECT_TRUE(ui.librarySnapshot.stopRequested);
    EXPECT_FALSE(ui.nameFixer.cancel);  // nothing further before the check has been joined
    check.release();
    EXPECT_TRUE(waiting.try_acquire_for(60s));
    EXPECT_FALSE(ui.librarySnapshot.running);
    EXPECT_FALSE(ui.nameFixer.cancel);  // the backup is waited for first
    EXPECT_TRUE(ui.backups.running);
    backup.release();
    EXPECT_TRUE(waiting.try_acquire_for(60s));
    EXPECT_TRUE(ui.nameFixer.cancel);
    EXPECT_FALSE(ui.backups.running);
    names.release();
    shutDown.join();
    EXPECT_EQ(waits, (std::vector<LibraryWorker>{LibraryWorker::Check, LibraryWorker::Backup,
                                                 LibraryWorker::NameCheck}));

    EXPECT_FALSE(ui.librarySnapshot.running || ui.backups.running || ui.nameFixer.running);
    // Nothing lost: the stopped check left the snapshot, the name check the undo record.
    EXPECT_EQ(qxtest::readFile(local("config/quorvex/library-snapshot.tsv")), snapshot);
    EXPECT_EQ(qxtest::readFile(local("config/quorvex/rename-undo.tsv")),
              "sdmc:/roms/snes\told.sfc\tnew.sfc\n");
    EXPECT_TRUE(ui.nameFixer.results.empty());
    // The backup went to its end.
    EXPECT_EQ(listBackups().size(), 1u);
    takeBackupResult(ui);
    EXPECT_EQ(ui.toastText, "Backed up 2 files (saves, states and settings)");
}

}  // namespace
