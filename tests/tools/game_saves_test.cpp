// A game's saves and save states in the program's save folders follow it through Rename all and
// come back with the Undo, never onto a name that is taken; and what an undo couldn't restore
// stays for the next undo to try again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/journal.h"
#include "library/play_records.h"
#include "platform/log.h"
#include "platform/platform_names.h"
#include "tests/support/name_fixer_fixture.h"
#include "tools/name_fixer.h"

using tools::FixRename;
using tools::KeptName;
using tools::NameFixer;

namespace {

using qxtest::filesBelow;
using qxtest::pathExists;
using qxtest::readFile;
using qxtest::readTextFile;

using Files = std::map<std::string, std::string>;

class GameSavesTest : public qxtest::NameFixerTest {
protected:
    FixRename rename(const std::string& from, const std::string& to) const {
        return {folder, from, to, false};
    }
    std::string undoFile() const { return data() + "/config/quorvex/rename-undo.tsv"; }
    // The files the save folders hold, by their path below the data folder.
    Files saveFolders() const {
        Files files;
        for (const char* top :
             {"retroarch/saves", "retroarch/states", "config/quorvex-pellion/saves",
              "config/quorvex/saves", "config/quorvex/states"}) {
            if (!pathExists(data() + "/" + top)) continue;
            for (const auto& [path, bytes] : filesBelow(data() + "/" + top))
                files[std::string(top) + "/" + path] = bytes;
        }
        return files;
    }
    void writeSaves(const Files& files) const {
        for (const auto& [path, bytes] : files) qxtest::writeFile(data() + "/" + path, bytes);
    }
    // Rename all as the interface does it: the renames, then their records.
    std::vector<FixRename> renameAll(const std::vector<FixRename>& batch,
                                     std::vector<KeptName>* keptSaves = nullptr) {
        const std::vector<FixRename> done = NameFixer::apply(batch, nullptr, keptSaves);
        EXPECT_TRUE(tools::storeRenamedRecords(library, done));
        return done;
    }
    std::string undo() {
        std::vector<KeptName> kept;
        const std::vector<FixRename> undone = NameFixer::undo(&kept);
        EXPECT_TRUE(tools::storeRenamedRecords(library, undone));
        return tools::restoredToast(undone.size(), kept);
    }

    library::Library library;
};

TEST_F(GameSavesTest, SavesAndStatesFollowTheirGameAndComeBackWithTheUndo) {
    qxtest::writeFile(data() + "/config/quorvex/systems.ini",
                      "Super Nintendo | sdmc:/roms/snes | sdmc:/emulators/pellion/pellion | sfc | "
                      "rom | #7B5AA6 | core=snes9x\n");
    writeGame("pkmn_ruby.sfc", "ruby");
    const std::string renamed = "Pokemon - Ruby Version (USA, Europe) (Rev 2)";
    // RetroArch's save, clock, states with their pictures and the automatic one; the runner's
    // save and resume state with its device note, in its core's folder; an engine's state.
    const Files games = {
        {"retroarch/saves/pkmn_ruby.srm", "save"},
        {"retroarch/saves/pkmn_ruby.rtc", "clock"},
        {"retroarch/states/pkmn_ruby.state", "slot 0"},
        {"retroarch/states/pkmn_ruby.state.png", "slot 0 picture"},
        {"retroarch/states/pkmn_ruby.state1", "slot 1"},
        {"retroarch/states/pkmn_ruby.state9.png", "slot 9 picture"},
        {"retroarch/states/pkmn_ruby.state.auto", "auto"},
        {"retroarch/states/pkmn_ruby.state.auto.png", "auto picture"},
        {"config/quorvex-pellion/saves/snes9x/pkmn_ruby.srm", "runner save"},
        {"config/quorvex-pellion/saves/snes9x/pkmn_ruby.auto", "runner resume"},
        {"config/quorvex-pellion/saves/snes9x/pkmn_ruby.auto.from", "Switch"},
        {"config/quorvex/states/engine/pkmn_ruby.auto", "engine resume"},
    };
    // Other games' files and a state whose new name another file has: they stay as they are.
    const Files others = {
        {"retroarch/saves/pkmn_ruby (Rev 1).srm", "another game's"},
        {"retroarch/saves/pkmn_ruby.v2.srm", "another game's"},
        {"retroarch/saves/pkmn_ruby.txt", "the user's note"},
        {"retroarch/states/pkmn_ruby.state2", "slot 2"},
        {"retroarch/states/" + renamed + ".state2", "already there"},
    };
    writeSaves(games);
    writeSaves(others);
    Files renamedFiles = others;
    for (const auto& [path, bytes] : games) {
        const size_t at = path.find("pkmn_ruby");
        renamedFiles[path.substr(0, at) + renamed + path.substr(at + 9)] = bytes;
    }
    library.entries[folder + "/pkmn_ruby.sfc"].plays = 3;

    // The preview tells beforehand what Rename all then leaves, naming the game.
    const std::vector<KeptName> stateKept = {
        {{"sdmc:/retroarch/states", "pkmn_ruby.state2", renamed + ".state2", false},
         EEXIST,
         true,
         renamed}};
    const std::vector<KeptName> blocked =
        tools::savesThatCantFollow({rename("pkmn_ruby.sfc", renamed + ".sfc")});
    EXPECT_EQ(blocked, stateKept);
    EXPECT_EQ(tools::savesBlockedText(blocked),
              "1 save or state of " + renamed + " can't follow: another file has its new name");
    std::vector<KeptName> keptSaves;
    const std::vector<FixRename> done =
        renameAll({rename("pkmn_ruby.sfc", renamed + ".sfc")}, &keptSaves);
    EXPECT_EQ(done, std::vector<FixRename>{rename("pkmn_ruby.sfc", renamed + ".sfc")});
    EXPECT_EQ(saveFolders(), renamedFiles);
    EXPECT_EQ(keptSaves, stateKept);
    EXPECT_EQ(tools::renamedToast(done.size(), 0, keptSaves),
              "Renamed 1 files. Undo is in Settings. 1 save or state of " + renamed +
                  " couldn't follow: another file has its new name");
    KeptName zelda = keptSaves[0];
    zelda.game = "Zelda (USA)";
    EXPECT_EQ(tools::renamedToast(1, 0, {keptSaves[0], keptSaves[0], zelda}),
              "Renamed 1 files. Undo is in Settings. 3 saves or states of " + renamed +
                  " and Zelda (USA) couldn't follow: another file has its new name");
    // The records follow the game alone.
    library::Library saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.entries[folder + "/" + renamed + ".sfc"].plays, 3);

    EXPECT_EQ(undo(), "Restored 1 file names");
    Files back = games;
    back.insert(others.begin(), others.end());
    EXPECT_EQ(saveFolders(), back);
    EXPECT_EQ(readFile(local("pkmn_ruby.sfc")), "ruby");
    EXPECT_FALSE(NameFixer::hasUndo());
}

TEST_F(GameSavesTest, ChainsAndCaseOnlyRenamesTakeEachSaveWithItsOwnGame) {
    // a moves on to b, then c takes a's name; d changes only its letters' case.
    writeGame("a.sfc", "a");
    writeGame("c.sfc", "c");
    writeGame("d game.sfc", "d");
    writeSaves({{"retroarch/saves/a.srm", "a's"},
                {"retroarch/saves/c.srm", "c's"},
                {"retroarch/saves/d game.srm", "d's"}});
    renameAll(
        {rename("a.sfc", "b.sfc"), rename("c.sfc", "a.sfc"), rename("d game.sfc", "D Game.sfc")});
    EXPECT_EQ(saveFolders(), (Files{{"retroarch/saves/b.srm", "a's"},
                                    {"retroarch/saves/a.srm", "c's"},
                                    {"retroarch/saves/D Game.srm", "d's"}}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data() + "/retroarch/saves"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(names.begin(), names.end(), "D Game.srm"), 1);
    EXPECT_EQ(undo(), "Restored 3 file names");
    EXPECT_EQ(saveFolders(), (Files{{"retroarch/saves/a.srm", "a's"},
                                    {"retroarch/saves/c.srm", "c's"},
                                    {"retroarch/saves/d game.srm", "d's"}}));
}

TEST_F(GameSavesTest, WhatAnUndoCouldntRestoreStaysForTheNextUndo) {
    // m's old name is taken meanwhile: m keeps its new name and its save with it. t comes back,
    // but its save's old name is taken: that save waits apart. z comes back whole.
    writeGame("m.sfc", "m");
    writeGame("t.sfc", "t");
    writeGame("z.sfc", "z");
    writeSaves({{"retroarch/saves/m.srm", "m's"},
                {"retroarch/saves/t.srm", "t's"},
                {"retroarch/saves/z.srm", "z's"}});
    for (const char* name : {"m.sfc", "t.sfc", "z.sfc"})
        library.entries[folder + "/" + name].plays = 1;
    renameAll({rename("m.sfc", "M (USA).sfc"), rename("t.sfc", "T (USA).sfc"),
               rename("z.sfc", "Z (USA).sfc")});
    writeGame("m.sfc", "a new m");
    writeSaves({{"retroarch/saves/t.srm", "a new t save"}});

    EXPECT_EQ(undo(),
              "Restored 2 file names. 1 couldn't be: another file has its old name. 1 save or "
              "state of t couldn't follow: another file has its old name");
    EXPECT_EQ(saveFolders(), (Files{{"retroarch/saves/M (USA).srm", "m's"},
                                    {"retroarch/saves/T (USA).srm", "t's"},
                                    {"retroarch/saves/t.srm", "a new t save"},
                                    {"retroarch/saves/z.srm", "z's"}}));
    EXPECT_EQ(readFile(local("M (USA).sfc")), "m");
    EXPECT_EQ(readFile(local("t.sfc")), "t");
    EXPECT_TRUE(NameFixer::hasUndo());
    EXPECT_FALSE(tools::renamedRecordsWait());
    library::Library saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.entries.count(folder + "/M (USA).sfc"), 1u);
    EXPECT_EQ(saved.entries.count(folder + "/t.sfc"), 1u);

    // Tried again while nothing changed: the same words, and still there to try.
    EXPECT_EQ(undo(),
              "Restored 0 file names. 1 couldn't be: another file has its old name. 1 save or "
              "state couldn't follow: another file has its old name");
    EXPECT_TRUE(NameFixer::hasUndo());

    // Once the names are free, the next undo restores the rest, and the batch is done.
    std::filesystem::remove(local("m.sfc"));
    std::filesystem::remove(data() + "/retroarch/saves/t.srm");
    EXPECT_EQ(undo(), "Restored 1 file names");
    EXPECT_EQ(saveFolders(), (Files{{"retroarch/saves/m.srm", "m's"},
                                    {"retroarch/saves/t.srm", "t's"},
                                    {"retroarch/saves/z.srm", "z's"}}));
    EXPECT_EQ(readFile(local("m.sfc")), "m");
    EXPECT_FALSE(NameFixer::hasUndo());
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.entries.count(folder + "/m.sfc"), 1u);
    EXPECT_EQ(saved.entries.count(folder + "/M (USA).sfc"), 0u);
}

// Two systems with a game of the same name: RetroArch's files sorted by core and by content
// folder follow only the renamed game's; the flat folders' and the folder of a core that both
// systems may use follow as before. The Undo brings them back, with the files made under the new
// name since, but leaves the one that had that name before the rename.
TEST_F(GameSavesTest, SavesSortedByCoreOrContentFolderFollowOnlyTheirSystemsGame) {
    qxtest::writeFile(data() + "/config/quorvex/systems.ini",
                      "Game Boy Color | sdmc:/roms/gbc | /usr/bin/retroarch | gbc | rom | #6A2FB8 "
                      "| core=gambatte;mgba\n"
                      "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | "
                      "#6A5ACD | core=mgba | alt=sdmc:/emulators/retroarch/retroarch.exe | "
                      "altargs=-L cores/mgba_libretro.dll\n"
                      "PlayStation | sdmc:/roms/psx | /usr/bin/retroarch | cue | rom | #2E3A87 | "
                      "core=mednafen_psx\n");
    qxtest::writeFile(data() + "/roms/gba/zz_006.gba", "gba game");
    qxtest::writeFile(data() + "/roms/gbc/zz_006.gbc", "gbc game");
    const std::string renamed = "Renamed 006 (USA)";
    const Files gbcs = {
        {"retroarch/saves/Gambatte/zz_006.srm", "gbc save"},
        {"retroarch/states/Gambatte/zz_006.state", "gbc state"},
        {"retroarch/saves/gbc/zz_006.rtc", "gbc clock"},
        {"retroarch/states/Beetle PSX/zz_006.state", "a psx game's"},
        {"config/quorvex-pellion/saves/gambatte/zz_006.srm", "gbc runner save"},
    };
    const Files followers = {
        {"retroarch/saves/zz_006.srm", "shared flat save"},
        {"retroarch/saves/mGBA/zz_006.srm", "mgba save"},
        {"retroarch/states/gba/zz_006.state1", "gba state"},
        {"config/quorvex-pellion/saves/mgba/zz_006.srm", "gba runner save"},
        {"retroarch/saves/my own/zz_006.srm", "the user's folder"},
    };
    // Another game's file that had the new name already.
    const Files before = {{"retroarch/states/gba/" + renamed + ".state3", "had the name"}};
    writeSaves(gbcs);
    writeSaves(followers);
    writeSaves(before);
    const FixRename gba{"sdmc:/roms/gba", "zz_006.gba", renamed + ".gba", false};
    std::vector<KeptName> keptSaves;
    EXPECT_EQ(renameAll({gba}, &keptSaves), std::vector<FixRename>{gba});
    EXPECT_EQ(keptSaves, std::vector<KeptName>{});
    Files expected = gbcs;
    expected.insert(before.begin(), before.end());
    for (const auto& [path, bytes] : followers) {
        const size_t at = path.find("zz_006");
        expected[path.substr(0, at) + renamed + path.substr(at + 6)] = bytes;
    }
    EXPECT_EQ(saveFolders(), expected);

    // Played between the rename and the Undo: a new state and clock under the new name, and the
    // other system's game a state in its own core's folder under that name.
    const Files madeSince = {
        {"retroarch/states/" + renamed + ".state2", "new state"},
        {"retroarch/saves/gba/" + renamed + ".rtc", "new clock"},
        {"retroarch/states/" + renamed + ".state2.png", "new state picture"},
    };
    const Files othersSince = {
        {"retroarch/states/Gambatte/" + renamed + ".state", "gbc's under that name"},
        {"retroarch/saves/" + renamed + ".txt", "not a save"},
    };
    writeSaves(madeSince);
    writeSaves(othersSince);
    EXPECT_EQ(undo(), "Restored 1 file names");
    Files back = gbcs;
    back.insert(followers.begin(), followers.end());
    back.insert(before.begin(), before.end());
    back.insert(othersSince.begin(), othersSince.end());
    for (const auto& [path, bytes] : madeSince) {
        const size_t at = path.find(renamed);
        back[path.substr(0, at) + "zz_006" + path.substr(at + renamed.size())] = bytes;
    }
    EXPECT_EQ(saveFolders(), back);
    EXPECT_EQ(readFile(data() + "/roms/gba/zz_006.gba"), "gba game");
    EXPECT_FALSE(NameFixer::hasUndo());
}

// The shipped Game Boy line runs Gambatte and names mGBA second: a Game Boy game takes no file of
// mGBA's folders that a Game Boy Advance game of its name made there, but its own where the
// journal shows it ran in mGBA or mGBA is chosen for it (Y on the game), in RetroArch's folders
// and the runner's alike. The Undo brings each back to its own game.
TEST_F(GameSavesTest, ASecondCoreOfAnotherSystemHoldsOnlyTheGamesThatRanThereOrChoseIt) {
    qxtest::writeFile(
        data() + "/config/quorvex/systems.ini",
        "Game Boy | sdmc:/roms/gb | /usr/bin/retroarch | gb | rom | #8B956D | "
        "core=gambatte;mgba | alt=sdmc:/emulators/retroarch/retroarch;sdmc:/emulators/"
        "pellion/pellion-mgba | altargs=-L cores/mgba_libretro.so\n"
        "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | "
        "#6A5ACD | core=mgba\n");
    const std::string gb = "sdmc:/roms/gb";
    for (const char* game : {"qx_0001.gb", "qx_0002.gb", "qx_0003.gb", "qx_0004.gb"})
        qxtest::writeFile(data() + "/roms/gb/" + game, game);
    qxtest::writeFile(data() + "/roms/gba/qx_0001.gba", "gba");
    // qx_0002 ran in mGBA once (its journal says so); qx_0003 has RetroArch with mGBA chosen,
    // qx_0004 the runner's mGBA.
    library::noteCoreRun(gb + "/qx_0002.gb", "gambatte");
    library::noteCoreRun(gb + "/qx_0002.gb", "mgba");
    library.entries[gb + "/qx_0003.gb"].emulator = 1;
    library.entries[gb + "/qx_0004.gb"].emulator = 2;
    ASSERT_TRUE(library.save());
    const Files stay = {
        {"retroarch/saves/mGBA/qx_0001.srm", "the gba game's save"},
        {"retroarch/states/mGBA/qx_0001.state", "the gba game's state"},
        {"config/quorvex-pellion/saves/mgba/qx_0001.srm", "the gba game's runner save"},
    };
    const Files follow = {
        {"retroarch/saves/Gambatte/qx_0001.srm", "gb 1's save"},
        {"retroarch/saves/Gambatte/qx_0002.srm", "gb 2's gambatte save"},
        {"retroarch/saves/mGBA/qx_0002.srm", "gb 2's mgba save"},
        {"retroarch/states/mGBA/qx_0003.state", "gb 3's state"},
        {"config/quorvex-pellion/saves/mgba/qx_0004.srm", "gb 4's runner save"},
    };
    writeSaves(stay);
    writeSaves(follow);
    std::vector<FixRename> batch;
    for (const char* number : {"0001", "0002", "0003", "0004"}) {
        batch.push_back({gb, std::string("qx_") + number + ".gb",
                         std::string("Pocket Loop ") + number + " (World).gb", false});
    }
    EXPECT_EQ(tools::savesThatCantFollow(batch), std::vector<KeptName>{});
    std::vector<KeptName> keptSaves;
    EXPECT_EQ(renameAll(batch, &keptSaves), batch);
    EXPECT_EQ(keptSaves, std::vector<KeptName>{});
    Files expected = stay;
    for (const auto& [path, bytes] : follow) {
        const size_t at = path.find("qx_");
        expected[path.substr(0, at) + "Pocket Loop " + path.substr(at + 3, 4) + " (World)" +
                 path.substr(at + 7)] = bytes;
    }
    EXPECT_EQ(saveFolders(), expected);

    EXPECT_EQ(undo(), "Restored 4 file names");
    Files back = stay;
    back.insert(follow.begin(), follow.end());
    EXPECT_EQ(saveFolders(), back);

    // Renamed twice, a game still takes what it made in the core its journal under its first
    // name tells of.
    renameAll({{gb, "qx_0002.gb", "Pocket Loop 0002 (World).gb", false}});
    renameAll({{gb, "Pocket Loop 0002 (World).gb", "Pocket Loop 0002 (World) (Rev 1).gb", false}});
    EXPECT_EQ(readFile(data() + "/retroarch/saves/mGBA/Pocket Loop 0002 (World) (Rev 1).srm"),
              "gb 2's mgba save");
    EXPECT_EQ(undo(), "Restored 1 file names");
    EXPECT_EQ(readFile(data() + "/retroarch/saves/mGBA/Pocket Loop 0002 (World).srm"),
              "gb 2's mgba save");

    // The Game Boy Advance game's own go with it.
    renameAll({{"sdmc:/roms/gba", "qx_0001.gba", "Pocket Loop 0001 (World).gba", false}});
    for (const auto& [path, bytes] : stay) {
        EXPECT_EQ(readFile(data() + "/" + path.substr(0, path.find("qx_")) +
                           "Pocket Loop 0001 (World)" + path.substr(path.find('.'))),
                  bytes)
            << path;
    }
}

// RetroArch sorting by content folder and by core keeps a game's files two levels down, in its
// ROM folder's folder and in its core's there; they follow the game, in the data folder and
// beside the Store's RetroArch, and the preview tells beforehand of one whose name is taken.
// Another system's folder or another core's at either level keeps its files.
TEST_F(GameSavesTest, FilesSortedByContentFolderAndCoreBothFollowFromTheSecondLevel) {
    qxtest::writeFile(data() + "/config/quorvex/systems.ini",
                      "Game Boy | sdmc:/roms/gb | /usr/bin/retroarch | gb | rom | #8B956D | "
                      "core=gambatte;mgba\n"
                      "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | "
                      "#6A5ACD | core=mgba\n");
    qxtest::writeFile(data() + "/roms/gba/qx_0003.gba", "gba");
    qxtest::writeFile(data() + "/roms/gb/qx_0003.gb", "gb");
    const std::string renamed = "Pocket Loop 0003 (World)";
    const Files follow = {
        {"retroarch/saves/gba/mGBA/qx_0003.srm", "save"},
        {"retroarch/states/gba/mGBA/qx_0003.state", "state"},
        {"retroarch/states/gba/mGBA/qx_0003.state.auto", "automatic state"},
        {"emulators/retroarch/saves/gba/mGBA/qx_0003.srm", "save beside the Store's RetroArch"},
    };
    const Files stay = {
        {"retroarch/saves/gb/Gambatte/qx_0003.srm", "the gb game's"},
        {"retroarch/saves/gb/mGBA/qx_0003.srm", "the gb game's in mgba"},
        {"retroarch/saves/gba/Gambatte/qx_0003.srm", "no game's"},
        {"retroarch/states/gba/mGBA/" + renamed + ".state", "had the new name"},
    };
    writeSaves(follow);
    writeSaves(stay);
    const FixRename gba{"sdmc:/roms/gba", "qx_0003.gba", renamed + ".gba", false};
    const std::vector<KeptName> stateKept = {
        {{"sdmc:/retroarch/states/gba/mGBA", "qx_0003.state", renamed + ".state", false},
         EEXIST,
         true,
         renamed}};
    EXPECT_EQ(tools::savesThatCantFollow({gba}), stateKept);
    std::vector<KeptName> keptSaves;
    renameAll({gba}, &keptSaves);
    EXPECT_EQ(keptSaves, stateKept);
    Files expected = stay;
    expected["retroarch/states/gba/mGBA/qx_0003.state"] = "state";
    for (const auto& [path, bytes] : follow) {
        if (path == "retroarch/states/gba/mGBA/qx_0003.state") continue;
        expected[path.substr(0, path.find("qx_")) + renamed + path.substr(path.find('.'))] = bytes;
    }
    Files found = saveFolders();
    for (const auto& [path, bytes] : qxtest::filesBelow(data() + "/emulators/retroarch/saves"))
        found["emulators/retroarch/saves/" + path] = bytes;
    EXPECT_EQ(found, expected);
    EXPECT_EQ(undo(), "Restored 1 file names");
    EXPECT_EQ(readFile(data() + "/retroarch/saves/gba/mGBA/qx_0003.srm"), "save");
    EXPECT_EQ(readFile(data() + "/emulators/retroarch/saves/gba/mGBA/qx_0003.srm"),
              "save beside the Store's RetroArch");
    EXPECT_EQ(readFile(data() + "/retroarch/states/gba/mGBA/" + renamed + ".state"),
              "had the new name");
}

// RetroArch names a core's folder as the core's info file does. The info files beside the
// Store's RetroArch (the test's own, made up), and on Linux Debian's libretro info, tell the
// arcade cores' folders, which a Game Boy Advance game of their games' name leaves, from a
// folder of no core, which any game's files may be in. Without an info file, the program's table
// names the mednafen cores.
TEST_F(GameSavesTest, CoreFoldersAreKnownByRetroArchsNamesForTheirCores) {
    qxtest::writeFile(data() + "/config/quorvex/systems.ini",
                      "Arcade | sdmc:/roms/fbneo | /usr/bin/retroarch | zip | rom | #222222 | "
                      "core=fbneo\n"
                      "Arcade 2003 | sdmc:/roms/mame | /usr/bin/retroarch | zip | rom | #222222 | "
                      "core=mame2003\n"
                      "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | "
                      "#6A5ACD | core=mgba\n"
                      "PlayStation | sdmc:/roms/psx | /usr/bin/retroarch | cue | rom | #2E3A87 | "
                      "core=qx_no_info_core;mednafen_psx\n");
    const std::string info = data() + "/emulators/retroarch/info/";
    qxtest::writeFile(info + "fbneo_libretro.info",
                      "display_name = \"Arcade (FB Neo)\"\ncorename = \"FinalBurn Neo\"\n");
    qxtest::writeFile(info + "mame2003_libretro.info", "corename = \"MAME 2003 (0.78)\"\r\n");
    qxtest::writeFile(info + "qx_madeup_libretro.info", "corename = \"Made-Up Arcade '98\"\n");
    qxtest::writeFile(info + "qx_nameless_libretro.info", "display_name = \"No core name\"\n");
    for (const char* game : {"fbneo/zz_006.zip", "mame/zz_006.zip", "gba/zz_006.gba"})
        qxtest::writeFile(data() + "/roms/" + game, game);
    struct Case {
        std::string folder;
        bool followsTheGbaGame;
    };
    std::vector<Case> cases = {
        {"FinalBurn Neo", false},
        {"MAME 2003 (0.78)", false},
        {"Made-Up Arcade '98", false},
        {"Beetle PSX", false},
        {"mGBA", true},
        {"No core name", true},
        {"Some folder of the user's", true},
    };
    // Debian's names, where its RetroArch's info files are.
    if (*platform::kDebianLibretroInfoFolder && qxtest::pathExists("/usr/share/libretro/info")) {
        cases.push_back({"SMS Plus GX", false});
        cases.push_back({"Caprice32", false});
        cases.push_back({"Beetle bsnes", false});
    }
    for (const Case& c : cases)
        writeSaves({{"retroarch/saves/" + c.folder + "/zz_006.srm", c.folder}});
    const FixRename gba{"sdmc:/roms/gba", "zz_006.gba", "Renamed 006 (USA).gba", false};
    renameAll({gba});
    for (const Case& c : cases) {
        const std::string folder = data() + "/retroarch/saves/" + c.folder + "/";
        EXPECT_EQ(
            readFile(folder + (c.followsTheGbaGame ? "Renamed 006 (USA)" : "zz_006") + ".srm"),
            c.folder)
            << c.folder;
    }
    // The arcade game takes its core's own.
    renameAll({{"sdmc:/roms/fbneo", "zz_006.zip", "Arcade 006 (World).zip", false}});
    EXPECT_EQ(readFile(data() + "/retroarch/saves/FinalBurn Neo/Arcade 006 (World).srm"),
              "FinalBurn Neo");
    EXPECT_EQ(readFile(data() + "/retroarch/saves/MAME 2003 (0.78)/zz_006.srm"),
              "MAME 2003 (0.78)");
}

// A file made under the new name since that can't go back, as the old name is taken, stays
// and is counted with its game; a later undo leaves it.
TEST_F(GameSavesTest, AFileMadeSinceWhoseOldNameIsTakenStaysAndIsTold) {
    writeGame("a.sfc", "a");
    writeSaves({{"retroarch/saves/a.srm", "a's"}});
    renameAll({rename("a.sfc", "A (USA).sfc")});
    writeSaves({{"retroarch/states/A (USA).state", "new state"},
                {"retroarch/states/a.state", "an old state of a"}});
    EXPECT_EQ(undo(),
              "Restored 1 file names. 1 save or state of a couldn't follow: another file has its "
              "old name");
    EXPECT_EQ(saveFolders(), (Files{{"retroarch/saves/a.srm", "a's"},
                                    {"retroarch/states/A (USA).state", "new state"},
                                    {"retroarch/states/a.state", "an old state of a"}}));
    EXPECT_FALSE(NameFixer::hasUndo());
}

// Two games of the batch take one new name on two systems: the Undo of one leaves the other's
// state under that name, also while the other keeps it.
TEST_F(GameSavesTest, TheUndoTakesNoFileThatTheBatchMovedForAnotherGame) {
    writeGame("a.sfc", "a");
    qxtest::writeFile(data() + "/roms/gba/b.gba", "b");
    writeSaves({{"retroarch/saves/a.srm", "a's"}, {"retroarch/states/b.state", "b's"}});
    const FixRename b{"sdmc:/roms/gba", "b.gba", "X.gba", false};
    renameAll({rename("a.sfc", "X.sfc"), b});
    EXPECT_EQ(saveFolders(),
              (Files{{"retroarch/saves/X.srm", "a's"}, {"retroarch/states/X.state", "b's"}}));
    qxtest::writeFile(data() + "/roms/gba/b.gba", "a new b");
    EXPECT_EQ(undo(), "Restored 1 file names. 1 couldn't be: another file has its old name");
    EXPECT_EQ(saveFolders(),
              (Files{{"retroarch/saves/a.srm", "a's"}, {"retroarch/states/X.state", "b's"}}));
}

// A save that is a link follows as the link it is, wherever it leads, also nowhere; one whose
// new name is taken is counted and logged like a file.
TEST_F(GameSavesTest, ASaveThatIsALinkFollowsAsALinkOrIsToldWhereItCant) {
    const std::string saves = data() + "/retroarch/saves";
    writeGame("zz_003.sfc", "3");
    writeGame("zz_004.sfc", "4");
    qxtest::writeFile(data() + "/elsewhere/real.srm", "real save");
    writeSaves({{"retroarch/saves/Z4 (USA).srm", "already there"},
                {"retroarch/saves/zz_003.rtc", "clock"}});
    std::error_code error;
    std::filesystem::create_symlink("../../elsewhere/real.srm", saves + "/zz_003.srm", error);
    if (error) GTEST_SKIP() << "no links here: " << error.message();
    std::filesystem::create_symlink("gone.state", saves + "/zz_003.state", error);
    std::filesystem::create_symlink("../../elsewhere/real.srm", saves + "/zz_004.srm", error);
    ASSERT_FALSE(error) << error.message();
    platform::openLog(data());
    std::vector<KeptName> keptSaves;
    renameAll({rename("zz_003.sfc", "Z3 (USA).sfc"), rename("zz_004.sfc", "Z4 (USA).sfc")},
              &keptSaves);
    for (const char* name : {"Z3 (USA).srm", "Z3 (USA).state", "zz_004.srm"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(saves + "/" + name)) << name;
    }
    EXPECT_EQ(std::filesystem::read_symlink(saves + "/Z3 (USA).srm"), "../../elsewhere/real.srm");
    EXPECT_EQ(std::filesystem::read_symlink(saves + "/Z3 (USA).state"), "gone.state");
    EXPECT_EQ(readFile(saves + "/Z3 (USA).rtc"), "clock");
    EXPECT_EQ(tools::renamedToast(2, 0, keptSaves),
              "Renamed 2 files. Undo is in Settings. 1 save or state of Z4 (USA) couldn't follow: "
              "another file has its new name");
    EXPECT_NE(readTextFile(data() + "/halvorn.log")
                  .find("rename: sdmc:/retroarch/saves/zz_004.srm can't follow its game to Z4 "
                        "(USA).srm: another file has its new name"),
              std::string::npos);
    EXPECT_EQ(undo(), "Restored 2 file names");
    EXPECT_EQ(std::filesystem::read_symlink(saves + "/zz_003.srm"), "../../elsewhere/real.srm");
    EXPECT_EQ(std::filesystem::read_symlink(saves + "/zz_003.state"), "gone.state");
    EXPECT_EQ(readFile(data() + "/elsewhere/real.srm"), "real save");
}

}  // namespace
