// Rename all and Undo in the running launcher on a private X display, on either system (the
// test build: F5 "Fix file names", F6 "Undo last rename"; its log carries the toasts' words): a
// name that changes only in the letters' case takes its new letters, its play record and cover
// with it, and the next start's library check misses nothing; an undo that can't give a file
// its old name back, since another file has it now, says so, restores the rest and overwrites
// nothing, and the next undo tries that file again; the games' saves and states go and come
// back with them, also when the program is killed between a game's move and its save's (the
// test build stops the renames at a chosen change, where the test kills it).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/library_records.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"
#include "tests/ui/rename_steps.h"

namespace {

using qxtest::Screenshot;
using qxtest::UiDriver;

// Sanitized builds report blocks of a library unloaded before exit as leaks; see the other
// end-to-end tests.
const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

// Starts the program, has the file names checked and renames the two games the preview shows.
void renameBothThroughThePreview(UiDriver& driver) {
    ASSERT_TRUE(driver.start(kChildEnvironment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    driver.pressKey("F5");
    const Screenshot preview =
        qxtest::screenShowing(driver, "1-preview", qxtest::renamePreviewShown);
    ASSERT_TRUE(qxtest::renamePreviewShown(preview)) << preview.path;
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("test build: toast Renamed 2 files. Undo is in Settings"))
        << driver.log();
}

TEST(RenameUndoEndToEnd, ACaseOnlyRenameHoldsAndAnUndoThatCantRestoreAFileSaysWhy) {
    UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Test | sdmc:/roms/test | /bin/true | gba | rom | #3050A0\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/super mario.gba", "mario bytes");
    driver.writeAppFile("roms/test/zelda.gba", "zelda bytes");
    driver.writeAppFile("roms/test/covers/super mario.png", "mario cover");
    driver.writeAppFile("config/quorvex/dats/test.dat",
                        "<?xml version=\"1.0\"?>\n<datafile>\n" +
                            qxtest::datRom("Super Mario.gba", "mario bytes") +
                            qxtest::datRom("Zelda (USA).gba", "zelda bytes") + "</datafile>\n");
    driver.writeAppFile(
        "config/quorvex/library.tsv",
        "sdmc:/roms/test/super "
        "mario.gba\t1\t\t1700000000\t9\t0\t0\t0\t5000\t0\t0\t0\t0\t0\t\t0\t0\n"
        "sdmc:/roms/test/zelda.gba\t0\t\t1700000100\t4\t0\t0\t0\t900\t0\t0\t0\t0\t0\t\t0\t0\n");
    const auto recordsBefore = qxtest::libraryRecords(driver.configFolder());
    const std::string games = driver.app() + "/roms/test";
    const std::string snapshot = driver.configFolder() + "/library-snapshot.tsv";

    ASSERT_NO_FATAL_FAILURE(renameBothThroughThePreview(driver));
    const std::map<std::string, std::string> renamed = {
        {"Super Mario.gba", "mario bytes"},
        {"Zelda (USA).gba", "zelda bytes"},
        {"covers/Super Mario.png", "mario cover"},
    };
    EXPECT_EQ(qxtest::filesBelow(games), renamed);
    auto records = qxtest::libraryRecords(driver.configFolder());
    EXPECT_EQ(records.count("sdmc:/roms/test/super mario.gba"), 0u);
    EXPECT_EQ(records["sdmc:/roms/test/Super Mario.gba"],
              recordsBefore.at("sdmc:/roms/test/super mario.gba"));
    EXPECT_EQ(driver.stop(), 0);

    // The next start's check finds every game where the snapshot has it.
    const std::string seen = qxtest::readFile(snapshot);
    ASSERT_TRUE(driver.start(kChildEnvironment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    ASSERT_TRUE(qxtest::waitUntil([&] { return qxtest::readFile(snapshot + ".prev") == seen; }))
        << driver.log();
    EXPECT_EQ(qxtest::snapshotPaths(driver.configFolder()),
              (std::vector<std::string>{"sdmc:/roms/test/Super Mario.gba",
                                        "sdmc:/roms/test/Zelda (USA).gba"}));
    ASSERT_TRUE(driver.waitForFrame());
    ASSERT_TRUE(driver.waitForFrame());
    EXPECT_EQ(driver.log().find("missing since last time"), std::string::npos) << driver.log();

    // Meanwhile a new file took one of the old names: the undo leaves it, and says so.
    qxtest::writeFile(games + "/zelda.gba", "a new zelda");
    driver.pressKey("F6");
    ASSERT_TRUE(driver.waitForLog(
        "test build: toast Restored 1 file names. 1 couldn't be: another file has its old name"))
        << driver.log();
    const Screenshot told = qxtest::screenShowing(driver, "2-undone", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
    EXPECT_NE(driver.log().find("rename undo: sdmc:/roms/test/Zelda (USA).gba couldn't be "
                                "restored to zelda.gba: another file has its old name"),
              std::string::npos)
        << driver.log();
    EXPECT_EQ(qxtest::filesBelow(games), (std::map<std::string, std::string>{
                                             {"super mario.gba", "mario bytes"},
                                             {"Zelda (USA).gba", "zelda bytes"},
                                             {"zelda.gba", "a new zelda"},
                                             {"covers/super mario.png", "mario cover"},
                                         }));
    EXPECT_EQ(driver.stop(), 0);
    records = qxtest::libraryRecords(driver.configFolder());
    EXPECT_EQ(records.at("sdmc:/roms/test/super mario.gba"),
              recordsBefore.at("sdmc:/roms/test/super mario.gba"));
    EXPECT_EQ(records.at("sdmc:/roms/test/Zelda (USA).gba"),
              recordsBefore.at("sdmc:/roms/test/zelda.gba"));
}

// The words of the first toast the log tells after its first `from` bytes, once its line is
// whole; empty when none came.
std::string nextToast(UiDriver& driver, size_t from) {
    const std::string mark = "test build: toast ";
    if (!driver.waitForLog(mark, 300, from)) return "";
    std::string line;
    qxtest::waitUntil([&] {
        const std::string log = driver.log();
        const size_t start = log.find(mark, from) + mark.size();
        const size_t end = log.find('\n', start);
        if (end == std::string::npos) return false;
        line = log.substr(start, end - start);
        return true;
    });
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST(RenameUndoEndToEnd, SavesFollowTheirGamesAndWhatAnUndoCouldntRestoreIsTriedAgain) {
    UiDriver driver(qxtest::testBuild());
    // The runner keeps its saves in a folder per core.
    driver.writeSystems("Test | sdmc:/roms/test | /bin/true | gba | rom | #3050A0 | core=mgba\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/pkmn_ruby.gba", "ruby bytes");
    driver.writeAppFile("roms/test/zelda.gba", "zelda bytes");
    driver.writeAppFile(
        "config/quorvex/dats/test.dat",
        "<?xml version=\"1.0\"?>\n<datafile>\n" +
            qxtest::datRom("Pokemon - Ruby Version (USA, Europe) (Rev 2).gba", "ruby bytes") +
            qxtest::datRom("Zelda (USA).gba", "zelda bytes") + "</datafile>\n");
    const std::map<std::string, std::string> saves = {
        {"retroarch/saves/pkmn_ruby.srm", "ruby save"},
        {"retroarch/states/pkmn_ruby.state", "ruby state"},
        {"retroarch/states/pkmn_ruby.state.png", "ruby state picture"},
        {"config/quorvex-pellion/saves/mgba/zelda.srm", "zelda save"},
    };
    for (const auto& [path, bytes] : saves) driver.writeAppFile(path, bytes);
    // What the save folders hold.
    const auto saveFiles = [&] {
        std::map<std::string, std::string> files;
        for (const std::string folder :
             {"retroarch/saves", "retroarch/states", "config/quorvex-pellion/saves"}) {
            if (!qxtest::pathExists(driver.app() + "/" + folder)) continue;
            for (const auto& [name, bytes] : qxtest::filesBelow(driver.app() + "/" + folder))
                files[folder + "/" + name] = bytes;
        }
        return files;
    };
    const std::string games = driver.app() + "/roms/test";

    ASSERT_NO_FATAL_FAILURE(renameBothThroughThePreview(driver));
    EXPECT_EQ(
        saveFiles(),
        (std::map<std::string, std::string>{
            {"retroarch/saves/Pokemon - Ruby Version (USA, Europe) (Rev 2).srm", "ruby save"},
            {"retroarch/states/Pokemon - Ruby Version (USA, Europe) (Rev 2).state", "ruby state"},
            {"retroarch/states/Pokemon - Ruby Version (USA, Europe) (Rev 2).state.png",
             "ruby state picture"},
            {"config/quorvex-pellion/saves/mgba/Zelda (USA).srm", "zelda save"},
        }));

    // A new file took one of the old names: that game and its save keep their new names.
    qxtest::writeFile(games + "/zelda.gba", "a new zelda");
    driver.pressKey("F6");
    ASSERT_TRUE(driver.waitForLog(
        "test build: toast Restored 1 file names. 1 couldn't be: another file has its old name"))
        << driver.log();
    std::map<std::string, std::string> zeldaKept = saves;
    zeldaKept.erase("config/quorvex-pellion/saves/mgba/zelda.srm");
    zeldaKept["config/quorvex-pellion/saves/mgba/Zelda (USA).srm"] = "zelda save";
    EXPECT_EQ(saveFiles(), zeldaKept);

    // Once the name is free again, the next undo gives it back, with its save.
    std::filesystem::remove(games + "/zelda.gba");
    const size_t before = driver.log().size();
    driver.pressKey("F6");
    EXPECT_EQ(nextToast(driver, before), "Restored 1 file names") << driver.log();
    const Screenshot told = qxtest::screenShowing(driver, "2-undone-again", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
    EXPECT_EQ(qxtest::filesBelow(games),
              (std::map<std::string, std::string>{{"pkmn_ruby.gba", "ruby bytes"},
                                                  {"zelda.gba", "zelda bytes"}}));
    EXPECT_EQ(saveFiles(), saves);
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_FALSE(qxtest::pathExists(driver.configFolder() + "/rename-undo.tsv"));
}

TEST(RenameUndoEndToEnd, KilledBetweenAGamesMoveAndItsSavesTheNextStartTakesThemAlong) {
    UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Test | sdmc:/roms/test | /bin/true | gba | rom | #3050A0\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/pkmn_ruby.gba", "ruby bytes");
    const std::string newName = "Pokemon - Ruby Version (USA, Europe) (Rev 2)";
    driver.writeAppFile("config/quorvex/dats/test.dat",
                        "<?xml version=\"1.0\"?>\n<datafile>\n" +
                            qxtest::datRom(newName + ".gba", "ruby bytes") + "</datafile>\n");
    driver.writeAppFile(
        "config/quorvex/library.tsv",
        "sdmc:/roms/test/"
        "pkmn_ruby.gba\t1\t\t1700000000\t9\t0\t0\t0\t5000\t0\t0\t0\t0\t0\t\t0\t0\n");
    const auto recordsBefore = qxtest::libraryRecords(driver.configFolder());
    const std::map<std::string, std::string> before = {{"saves/pkmn_ruby.srm", "ruby save"},
                                                       {"states/pkmn_ruby.state", "ruby state"}};
    const std::map<std::string, std::string> after = {
        {"saves/" + newName + ".srm", "ruby save"}, {"states/" + newName + ".state", "ruby state"}};
    for (const auto& [path, bytes] : before) driver.writeAppFile("retroarch/" + path, bytes);
    // What RetroArch's saves and states folders hold.
    const auto saves = [&] {
        std::map<std::string, std::string> files;
        for (const std::string folder : {"saves", "states"}) {
            for (const auto& [name, bytes] :
                 qxtest::filesBelow(driver.app() + "/retroarch/" + folder))
                files[folder + "/" + name] = bytes;
        }
        return files;
    };
    const std::string games = driver.app() + "/roms/test";

    // The batch's changes: the record, its first line, the game's line, the game's move, then
    // its save's line and its save's move. The kill comes between the two moves.
    std::map<std::string, std::string> environment = kChildEnvironment;
    environment["QX_TEST_RENAME_STOP_AT"] = "5";
    ASSERT_TRUE(driver.start(environment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    ASSERT_NO_FATAL_FAILURE(qxtest::openRenamePreview(driver, 1, "1-preview"));
    driver.pressKey("Return");
    ASSERT_TRUE(driver.waitForLog("test build: renames stopped")) << driver.log();
    driver.kill();
    EXPECT_EQ(qxtest::filesBelow(games),
              (std::map<std::string, std::string>{{newName + ".gba", "ruby bytes"}}));
    EXPECT_EQ(saves(), before);

    // The next start takes the saves along with their game, and its record, while its window
    // draws.
    ASSERT_TRUE(driver.start(kChildEnvironment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    EXPECT_TRUE(driver.waitForLog("rename-undo.tsv: a rename batch was stopped")) << driver.log();
    EXPECT_EQ(saves(), after);
    auto records = qxtest::libraryRecords(driver.configFolder());
    EXPECT_EQ(records["sdmc:/roms/test/" + newName + ".gba"],
              recordsBefore.at("sdmc:/roms/test/pkmn_ruby.gba"));

    // The undo brings them all back.
    ASSERT_TRUE(qxtest::waitUntil([&] {
        return qxtest::snapshotPaths(driver.configFolder()) ==
               std::vector<std::string>{"sdmc:/roms/test/" + newName + ".gba"};
    }));
    driver.pressKey("F6");
    ASSERT_TRUE(driver.waitForLog("test build: toast Restored 1 file names")) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(qxtest::filesBelow(games),
              (std::map<std::string, std::string>{{"pkmn_ruby.gba", "ruby bytes"}}));
    EXPECT_EQ(saves(), before);
    records = qxtest::libraryRecords(driver.configFolder());
    EXPECT_EQ(records.at("sdmc:/roms/test/pkmn_ruby.gba"),
              recordsBefore.at("sdmc:/roms/test/pkmn_ruby.gba"));
    EXPECT_FALSE(qxtest::pathExists(driver.configFolder() + "/rename-undo.tsv"));
}

// Two systems with a game of one name, RetroArch's files sorted by core and by content folder:
// Rename all moves only the renamed game's, the preview says beforehand which one can't follow
// and the toast names its game; a state made after the rename goes back with the Undo.
TEST(RenameUndoEndToEnd, SortedSavesFollowTheirOwnSystemsGameAndTheUndoTakesAStateMadeSince) {
    UiDriver driver(qxtest::testBuild());
    driver.writeSystems(
        "Game Boy Advance | sdmc:/roms/gba | /bin/true | gba | rom | #6A5ACD | core=mgba\n"
        "Game Boy Color | sdmc:/roms/gbc | /bin/true | gbc | rom | #6A2FB8 | "
        "core=gambatte;mgba\n");
    driver.writeSettings();
    driver.writeAppFile("roms/gba/zz_006.gba", "gba bytes");
    driver.writeAppFile("roms/gbc/zz_006.gbc", "gbc bytes");
    const std::string renamed = "Renamed 006 (USA)";
    driver.writeAppFile("config/quorvex/dats/gba.dat",
                        "<?xml version=\"1.0\"?>\n<datafile>\n" +
                            qxtest::datRom(renamed + ".gba", "gba bytes") + "</datafile>\n");
    using Files = std::map<std::string, std::string>;
    const Files gbcs = {{"saves/Gambatte/zz_006.srm", "gbc save"},
                        {"states/Gambatte/zz_006.state", "gbc state"},
                        {"saves/gbc/zz_006.rtc", "gbc clock"}};
    const Files gbas = {{"saves/mGBA/zz_006.srm", "gba save"},
                        {"states/gba/zz_006.state", "gba state"}};
    // A state of the renamed game whose new name another file has.
    const Files blocked = {{"states/gba/zz_006.state1", "gba slot 1"},
                           {"states/gba/" + renamed + ".state1", "had the name"}};
    for (const Files* files : {&gbcs, &gbas, &blocked}) {
        for (const auto& [path, bytes] : *files) driver.writeAppFile("retroarch/" + path, bytes);
    }
    const auto saves = [&] {
        Files files;
        for (const std::string folder : {"saves", "states"}) {
            for (const auto& [name, bytes] :
                 qxtest::filesBelow(driver.app() + "/retroarch/" + folder))
                files[folder + "/" + name] = bytes;
        }
        return files;
    };
    Files before = gbcs;
    before.insert(gbas.begin(), gbas.end());
    before.insert(blocked.begin(), blocked.end());
    ASSERT_EQ(saves(), before);

    ASSERT_TRUE(driver.start(kChildEnvironment));
    ASSERT_TRUE(driver.waitForLog("first frame shown")) << driver.log();
    ASSERT_NO_FATAL_FAILURE(qxtest::openRenamePreview(driver, 2, "1-preview"));
    EXPECT_NE(driver.log().find("rename preview: 1 save or state of " + renamed +
                                " can't follow: another file has its new name"),
              std::string::npos)
        << driver.log();
    driver.pressKey("Return");
    ASSERT_TRUE(
        driver.waitForLog("test build: toast Renamed 1 files. Undo is in Settings. 1 save "
                          "or state of " +
                          renamed + " couldn't follow: another file has its new name"))
        << driver.log();
    Files after = gbcs;
    after.insert(blocked.begin(), blocked.end());
    after["saves/mGBA/" + renamed + ".srm"] = "gba save";
    after["states/gba/" + renamed + ".state"] = "gba state";
    EXPECT_EQ(saves(), after);

    // Played after the rename: a new state under the new name; the undo takes it back.
    driver.writeAppFile("retroarch/states/gba/" + renamed + ".state2", "made since");
    driver.pressKey("F6");
    ASSERT_TRUE(driver.waitForLog("test build: toast Restored 1 file names")) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
    Files back = before;
    back["states/gba/zz_006.state2"] = "made since";
    EXPECT_EQ(saves(), back);
    EXPECT_EQ(qxtest::filesBelow(driver.app() + "/roms/gba"), (Files{{"zz_006.gba", "gba bytes"}}));
}

}  // namespace
