// Rename all in the running launcher on a private X display, on either system, with its moves
// held at a chosen change (the test build's gated move, tool_keys.h): the window keeps drawing
// and answering, and the progress line counts the games; B stops the batch once the game it is
// moving has moved with its save, and the message counts what was renamed, which Undo brings
// back; a quit during a batch of thousands of games ends with the game being moved, and the next
// start finds nothing to mend.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/library_records.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"

namespace {

using qxtest::Screenshot;
using qxtest::UiDriver;

// The end of a progress line that goes on.
const char* const kGoesOn = "\xE2\x80\xA6";

class RenameInBackgroundEndToEnd : public ::testing::Test {
protected:
    // `count` games g0000.gba ... with a save each in RetroArch's saves folder, and a DAT that
    // names them "Game 0000 (USA).gba" ...; every tenth has a play record.
    void writeGames(int count) {
        driver_.writeSystems("Test | sdmc:/roms/test | /bin/true | gba | rom | #3050A0\n");
        driver_.writeSettings();
        std::string dat = "<?xml version=\"1.0\"?>\n<datafile>\n";
        std::string records;
        for (int i = 0; i < count; ++i) {
            const std::string bytes = "rom " + std::to_string(i);
            driver_.writeAppFile("roms/test/" + oldStem(i) + ".gba", bytes);
            driver_.writeAppFile("retroarch/saves/" + oldStem(i) + ".srm", "save " + bytes);
            dat += qxtest::datRom(newStem(i) + ".gba", bytes);
            if (i % 10 == 0) {
                records += "sdmc:/roms/test/" + oldStem(i) + ".gba\t0\t\t1700000000\t" +
                           std::to_string(i + 1) + "\t0\t0\t0\t60\t0\t0\t0\t0\t0\t\t0\t0\n";
            }
        }
        driver_.writeAppFile("config/quorvex/dats/test.dat", dat + "</datafile>\n");
        driver_.writeAppFile("config/quorvex/library.tsv", records);
        count_ = count;
    }
    static std::string oldStem(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "g%04d", i);
        return name;
    }
    static std::string newStem(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "Game %04d (USA)", i);
        return name;
    }
    // The change the worker holds at: the record and its first line come first, then each game
    // takes four (its line, its move, its save's line, its save's move). `game` counts from 1.
    static int moveOf(int game) { return 2 + 4 * (game - 1) + 1; }
    // Starts the program with the renames held at `change`, released once `release()` is
    // called.
    bool startHeldAt(int change) {
        return driver_.start({{"ASAN_OPTIONS", "detect_leaks=0"},
                              {"QX_TEST_RENAME_HOLD_AT", std::to_string(change)},
                              {"QX_TEST_RENAME_RELEASE", gate_}}) &&
               driver_.waitForLog("first frame shown");
    }
    void release() { qxtest::writeFile(gate_, ""); }
    // The first start's library check has learnt every game: Windows moves no file that its
    // worker holds open.
    void waitForTheCheck() {
        ASSERT_TRUE(qxtest::waitUntil([&] {
            return qxtest::snapshotPaths(driver_.configFolder()).size() ==
                   static_cast<size_t>(count_);
        }));
    }
    // `count` games through the preview's Rename all, held in the move of the `game`-th, which
    // the progress line counts, and a frame drawn after that.
    void renameAllHeldInTheMoveOf(int game, int count) {
        writeGames(count);
        ASSERT_TRUE(startHeldAt(moveOf(game)));
        ASSERT_NO_FATAL_FAILURE(waitForTheCheck());
        driver_.pressKey("F5");
        const Screenshot preview =
            qxtest::screenShowing(driver_, "preview", qxtest::renamePreviewShown);
        ASSERT_TRUE(qxtest::renamePreviewShown(preview)) << preview.path;
        driver_.pressKey("Return");
        ASSERT_TRUE(driver_.waitForLog("test build: renames held")) << driver_.log();
        const std::string line = "Renaming " + std::to_string(game) + "/" + std::to_string(count);
        ASSERT_TRUE(driver_.waitForLog(line + kGoesOn)) << driver_.log();
        ASSERT_TRUE(driver_.waitForFrame()) << driver_.log();
    }
    // How many games have their new names; each game's file, save and play record must be
    // together under one of its names, and nothing else may be there.
    size_t renamedTogether() {
        std::map<std::string, std::string> expectedGames, expectedSaves;
        const auto records = qxtest::libraryRecords(driver_.configFolder());
        size_t renamed = 0;
        for (int i = 0; i < count_; ++i) {
            const bool isNew =
                qxtest::pathExists(driver_.app() + "/roms/test/" + newStem(i) + ".gba");
            renamed += isNew ? 1 : 0;
            const std::string stem = isNew ? newStem(i) : oldStem(i);
            expectedGames[stem + ".gba"] = "rom " + std::to_string(i);
            expectedSaves[stem + ".srm"] = "save rom " + std::to_string(i);
            if (i % 10 != 0) continue;
            const std::string key = "sdmc:/roms/test/" + stem + ".gba";
            const auto record = records.find(key);
            EXPECT_TRUE(record != records.end() &&
                        record->second.at(qxtest::kPlaysColumn - 1) == std::to_string(i + 1))
                << key;
        }
        EXPECT_EQ(records.size(), static_cast<size_t>((count_ + 9) / 10));
        EXPECT_EQ(qxtest::filesBelow(driver_.app() + "/roms/test"), expectedGames);
        EXPECT_EQ(qxtest::filesBelow(driver_.app() + "/retroarch/saves"), expectedSaves);
        return renamed;
    }

    qxtest::TempFolder folder_;
    std::string gate_ = folder_.path() + "/release-renames";
    UiDriver driver_{qxtest::testBuild()};
    int count_ = 0;
};

TEST_F(RenameInBackgroundEndToEnd, AHeldMoveKeepsTheWindowAnsweringAndBStopsBetweenTwoGames) {
    ASSERT_NO_FATAL_FAILURE(renameAllHeldInTheMoveOf(2, 4));
    // The frames keep coming with the progress line, and a key is read.
    ASSERT_TRUE(driver_.waitForFrame());
    const Screenshot held = qxtest::screenShowing(driver_, "1-held", qxtest::renamePreviewShown);
    EXPECT_TRUE(qxtest::renamePreviewShown(held)) << held.path;
    driver_.pressKey("Escape");
    ASSERT_TRUE(driver_.waitForLog("test build: toast Stopping after this game..."))
        << driver_.log();

    release();
    ASSERT_TRUE(
        driver_.waitForLog("test build: toast Stopped. Renamed 2 files. Undo is in Settings"))
        << driver_.log();
    EXPECT_EQ(renamedTogether(), 2u);

    driver_.pressKey("F6");
    ASSERT_TRUE(driver_.waitForLog("test build: toast Restored 2 file names")) << driver_.log();
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(renamedTogether(), 0u);
    EXPECT_FALSE(qxtest::pathExists(driver_.configFolder() + "/rename-undo.tsv"));
}

// A few thousand games, as a whole set's DAT renames them: held in the move of the 1000th, the
// quit waits for that move alone, and the batch ends there with its records stored.
TEST_F(RenameInBackgroundEndToEnd, AQuitDuringABatchOfThousandsEndsWithTheGameBeingMoved) {
    ASSERT_NO_FATAL_FAILURE(renameAllHeldInTheMoveOf(1000, 2000));

    // Ctrl+Q is read while the move is held; the session's end waits for that move only.
    std::thread quit([&] { driver_.pressKey("ctrl+q"); });
    const bool waiting =
        driver_.waitForLog("the session ends: Rename all stops with the game it is moving");
    release();
    quit.join();
    ASSERT_TRUE(waiting) << driver_.log();
    EXPECT_EQ(driver_.waitForExit(), 0) << driver_.log();
    EXPECT_NE(driver_.log().find("Rename all at the end of the session: Stopped. Renamed 1000 "
                                 "files. Undo is in Settings"),
              std::string::npos)
        << driver_.log();
    EXPECT_EQ(renamedTogether(), 1000u);

    // The next start has nothing to mend, and once its library check has read the games again,
    // Undo brings the thousand back.
    ASSERT_TRUE(driver_.start({{"ASAN_OPTIONS", "detect_leaks=0"}}));
    ASSERT_TRUE(driver_.waitForLog("first frame shown")) << driver_.log();
    EXPECT_EQ(driver_.log().find("rename-undo.tsv:"), std::string::npos) << driver_.log();
    ASSERT_TRUE(driver_.waitForLog("library check: 2000 games, 0 missing")) << driver_.log();
    driver_.pressKey("F6");
    ASSERT_TRUE(driver_.waitForLog("test build: toast Restored 1000 file names")) << driver_.log();
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(renamedTogether(), 0u);
}

}  // namespace
