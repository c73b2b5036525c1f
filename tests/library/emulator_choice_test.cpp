/*
 * Checks which emulator a game starts, how a choice is remembered, and which core and resume state
 * go with it. The plain tests pass paths and system records straight to the library, while the
 * fixture's tests create empty files as installed emulators for resolveEmulator to find. A choice
 * is stored as an index, 0 for the system's default and n for the n-th alternative, beside an
 * identity text that finds it again after the list is edited.
 */
#include "library/emulator_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/resume_states.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "tests/support/test_folders.h"

namespace {

using library::Game;
using library::Library;
using library::System;

const std::string engine = "sdmc:/switch/quorvex/cores/snes9x.nro";
const std::string runnerCore = "sdmc:/switch/pellion/pellion-mgba.nro";
// Differs from runnerCore in the case of one letter: the identity treats both alike, but the
// lookups of core and resume state do not.
const std::string runnerCoreUpper = "sdmc:/switch/pellion/Pellion-mgba.nro";
const std::string runner = "sdmc:/emulators/pellion/pellion.exe";

TEST(EmulatorIdentity, Texts) {
    System system;
    // The list opens with a blank item, so a plain runner's identity is pellion: with no core
    // after it, while the padded first item of the other system is trimmed to mgba.
    system.core = " ;mgba;snes9x";
    System plain;
    plain.core = " mgba ; snes9x";
    struct Case {
        std::string path;
        const System& system;
        std::string identity;
    };
    // Engines, runner files and RetroArch core files give a prefix and a core. Any other program
    // gives its file name in lower case without the last extension, so a.b.c becomes a.b.
    const Case cases[] = {
        {engine, system, "engine:snes9x"},
        {"sdmc:/switch/quorvex/cores/snes9x", system, "engine:snes9x"},
        {runnerCore, system, "pellion:mgba"},
        {runnerCoreUpper, system, "pellion:mgba"},
        {"sdmc:/emulators/pellion/pellion-mgba", system, "pellion:mgba"},
        {runner, system, "pellion:"},
        {"sdmc:/emulators/pellion/Pellion", plain, "pellion:mgba"},
        {"sdmc:/emulators/retroarch/cores/mesen_libretro.so", system, "retroarch:mesen"},
        {"C:/RetroArch/cores/Mesen_libretro.dll", system, "retroarch:mesen"},
        {"sdmc:/emulators/dolphin/Dolphin.exe", system, "dolphin"},
        {"/usr/games/dolphin-emu", system, "dolphin-emu"},
        {"/usr/bin/retroarch", system, "retroarch"},
        {"/opt/emu/a.b.c", system, "a.b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::emulatorIdentity(c.system, c.path), c.identity) << c.path;
    }
    // The program's cores folder holds built-in engines, whatever their name says.
    EXPECT_EQ(library::emulatorIdentity(system, "sdmc:/switch/quorvex/cores/pellion-mgba.nro"),
              "engine:pellion-mgba");
    // The folder prefix is matched by exact case, and a bare .nro leaves an empty name.
    EXPECT_EQ(library::coreFromCorePath("sdmc:/switch/quorvex/cores/x.nro"), "x");
    EXPECT_EQ(library::coreFromCorePath("sdmc:/switch/quorvex/cores/.nro"), "");
    EXPECT_EQ(library::coreFromCorePath("sdmc:/SWITCH/quorvex/cores/snes9x.nro"), "");
}

// What each emulator of a system runs as systems.ini starts it, by which a per-core folder of
// saves tells whose games it holds: the default its list's first core, an alternative the core
// its arguments load.
TEST(CoreOfEmulator, TheFirstCoreTheLoadedOneTheRunnersOrTheEngine) {
    System system;
    system.emulator = "/usr/bin/retroarch";
    system.core = " gambatte ;mgba";
    system.alternatives = {"sdmc:/emulators/retroarch/retroarch.exe", "/usr/games/mgba-qt",
                           runnerCore, engine, "sdmc:/emulators/retroarch/two"};
    // altArgs runs parallel to alternatives, so entry i holds the arguments of alternative i. The
    // first loads mgba, which counts instead of the gambatte that heads the system's list. The
    // last names two cores, and the later one, b, wins.
    system.altArgs = {"-L cores/mgba_libretro.dll --appendconfig=sdmc:/retroarch/quorvex.cfg", "",
                      "", "", "-L a_libretro.so --libretro=/x/b_libretro.so"};
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/retroarch", "gambatte"},
        {"sdmc:/emulators/retroarch/retroarch.exe", "mgba"},
        {"/usr/games/mgba-qt", ""},
        {runnerCore, "mgba"},
        {engine, "snes9x"},
        {"sdmc:/emulators/retroarch/two", "b"},
        {"/usr/bin/not-listed", ""},
    };
    for (const auto& [path, core] : cases) EXPECT_EQ(library::coreOfEmulator(system, path), core);
    System loaded;
    loaded.emulator = "sdmc:/emulators/retroarch/retroarch.exe";
    loaded.args = "-L \"cores/genesis_plus_gx_libretro.dll\"";
    EXPECT_EQ(library::coreOfEmulator(loaded, loaded.emulator), "genesis_plus_gx");
}

// The ROM folder joined to the game's file is the key of its library record. No emulator is
// installed until a test creates its file.
class EmulatorChoiceTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        systems.resize(1);
        System& s = systems[0];
        s.romFolder = "sdmc:/roms/gba";
        s.emulator = "sdmc:/emulators/default";
        game.file = "sub/Game (USA).gba";
        game.title = "Game (USA)";
    }
    // Maps a console path to the test's folders and puts an empty file there. The cores prefix has
    // 27 characters and .nro another 4, so engine with its 37 characters keeps 37 - 31 = 6,
    // snes9x, in the app's cores folder. Other paths lose the 6 characters of sdmc:/ and land in
    // the data folder.
    void install(const std::string& path) {
        qxtest::writeFile(path.compare(0, 27, "sdmc:/switch/quorvex/cores/") == 0
                              ? app() + "/cores/" + path.substr(27, path.size() - 31)
                              : data() + "/" + path.substr(6),
                          "");
    }
    std::string key() const { return "sdmc:/roms/gba/sub/Game (USA).gba"; }
    // Reads the record through a fresh Library, so it shows what reached the disk and not what lib
    // holds in memory.
    library::LibraryEntry saved() {
        Library reread;
        reread.load();
        return reread.entries[key()];
    }
    std::vector<System> systems;
    Library lib;
    Game game;
};

TEST_F(EmulatorChoiceTest, ChoiceAndFallbacks) {
    System& s = systems[0];
    s.alternatives = {"sdmc:/emulators/a", "sdmc:/emulators/b"};
    struct Case {
        const char* name;
        std::vector<std::string> installed;
        int32_t choice;
        std::string result;
    };
    const Case cases[] = {
        {"default", {"sdmc:/emulators/default", "sdmc:/emulators/a"}, 0, "sdmc:/emulators/default"},
        {"a chosen alternative that exists",
         {"sdmc:/emulators/default", "sdmc:/emulators/b"},
         2,
         "sdmc:/emulators/b"},
        {"chosen missing: the default", {"sdmc:/emulators/default"}, 2, "sdmc:/emulators/default"},
        {"index past the list: the default",
         {"sdmc:/emulators/default", "sdmc:/emulators/b"},
         3,
         "sdmc:/emulators/default"},
        {"default and first missing: the second", {"sdmc:/emulators/b"}, 0, "sdmc:/emulators/b"},
        {"nothing installed: the chosen path", {}, 1, "sdmc:/emulators/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the case before would otherwise still count as installed.
        std::filesystem::remove_all(data() + "/emulators");
        for (const std::string& path : c.installed) install(path);
        lib.entries[key()].emulator = c.choice;
        EXPECT_EQ(library::resolveEmulator(systems, lib, game), c.result);
        // The fallback picks another path but leaves the stored choice as it was.
        EXPECT_EQ(lib.entries[key()].emulator, c.choice);
    }
    Game stray = game;
    stray.system = 3;
    EXPECT_EQ(library::resolveEmulator(systems, lib, stray), "");
}

TEST_F(EmulatorChoiceTest, StoredIdentityFollowsEditsOfTheList) {
    System& s = systems[0];
    for (const char* path : {"sdmc:/emulators/default", "sdmc:/emulators/mgba-qt",
                             "sdmc:/emulators/mednafen", "sdmc:/emulators/other"}) {
        install(path);
    }
    s.alternatives = {"sdmc:/emulators/mgba-qt", "sdmc:/emulators/mednafen"};
    library::LibraryEntry& entry = lib.entries[key()];
    // Index, identity and a change time other than zero together mark a choice made by the user.
    // Without the time the identity isn't used to follow the list.
    entry.emulator = 2;
    entry.emulator_name = "mednafen";
    entry.emulator_changed = 1700000000;

    // Still where it was: nothing moves and nothing is saved.
    EXPECT_EQ(library::resolveEmulator(systems, lib, game), "sdmc:/emulators/mednafen");
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/library.tsv"));

    // Moved up in systems.ini.
    s.alternatives = {"sdmc:/emulators/mednafen", "sdmc:/emulators/mgba-qt"};
    // mednafen stood at 2 and now stands at 1. The identity wins over the index, and the corrected
    // index goes both to memory and to disk.
    EXPECT_EQ(library::resolveEmulator(systems, lib, game), "sdmc:/emulators/mednafen");
    EXPECT_EQ(lib.entries[key()].emulator, 1);
    EXPECT_EQ(saved().emulator, 1);

    // Gone: the index now points past the list and the default runs; nothing changes.
    s.alternatives = {"sdmc:/emulators/other"};
    // Memory is set to 2 while the file still says 1, so the checks below can tell a changed
    // record from a saved one.
    lib.entries[key()].emulator = 2;
    EXPECT_EQ(library::resolveEmulator(systems, lib, game), "sdmc:/emulators/default");
    EXPECT_EQ(lib.entries[key()].emulator, 2);
    EXPECT_EQ(saved().emulator, 1);

    // Back in the list at a third place: found again.
    s.alternatives = {"sdmc:/emulators/other", "sdmc:/emulators/mgba-qt",
                      "sdmc:/emulators/mednafen"};
    // The stale index 2 would now give mgba-qt, but the identity finds the third entry.
    EXPECT_EQ(library::resolveEmulator(systems, lib, game), "sdmc:/emulators/mednafen");
    EXPECT_EQ(saved().emulator, 3);

    // A choice that was never made by the user (no change time) keeps its index.
    lib.entries[key()].emulator_changed = 0;
    lib.entries[key()].emulator = 1;
    // The identity still says mednafen, yet with no change time the index alone decides, and 1
    // gives the list's first entry.
    EXPECT_EQ(library::resolveEmulator(systems, lib, game), "sdmc:/emulators/other");
}

TEST_F(EmulatorChoiceTest, RunnerCoresAndResumeStates) {
    // A usable core sits in the runner's cores folder; the first list item is blank and the
    // second not installed.
    qxtest::writeFile(data() + "/emulators/pellion/cores/fakeb" + platform::kLibretroSuffix, "");
    for (const std::string& path : {engine, runnerCore, runnerCoreUpper, runner}) install(path);
    install("sdmc:/emulators/standalone");
    struct Case {
        const char* name;
        std::string emulator;  // the system's default
        std::vector<std::string> alternatives;
        int32_t choice;
        // With this off the core is still named, but there is no resume state.
        bool passGame;
        std::string core;
        std::string state;
    };
    // An engine has a state folder although its core name is empty. A plain runner takes the first
    // installed core of the list, here fakeb, but only as the system's default: as an alternative
    // it gets neither core nor state.
    const Case cases[] = {
        {"built-in engine",
         engine,
         {},
         0,
         true,
         "",
         "sdmc:/config/quorvex/states/snes9x/Game (USA).auto"},
        {"runner core file",
         runnerCore,
         {},
         0,
         true,
         "mgba",
         "sdmc:/config/quorvex-pellion/saves/mgba/Game (USA).auto"},
        {"runner core file without the game", runnerCore, {}, 0, false, "mgba", ""},
        {"runner core file in other case", runnerCoreUpper, {}, 0, true, "", ""},
        {"plain runner as default",
         runner,
         {},
         0,
         true,
         "fakeb",
         "sdmc:/config/quorvex-pellion/saves/fakeb/Game (USA).auto"},
        {"plain runner as alternative", "sdmc:/emulators/standalone", {runner}, 1, true, "", ""},
        {"stand-alone emulator", "sdmc:/emulators/standalone", {}, 0, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System& s = systems[0];
        s.emulator = c.emulator;
        s.alternatives = c.alternatives;
        s.passGame = c.passGame;
        s.core = " ;fakea;fakeb";
        lib.entries[key()].emulator = c.choice;
        const std::string path = library::resolveEmulator(systems, lib, game);
        EXPECT_EQ(library::coreNameFor(systems, game, path), c.core);
        EXPECT_EQ(library::resumeStatePath(systems, lib, game), c.state);
    }
    // The identity goes by the list's first item, which is blank, and not by the usable fakeb, so
    // installing a core doesn't change it.
    EXPECT_EQ(library::emulatorIdentity(systems[0], runner), "pellion:");
    // Items are trimmed, and blank or missing ones are passed over. The result is the native path
    // of the core file, not the core's name.
    EXPECT_EQ(library::firstUsableCore(" ;fakea; fakeb ;x"),
              platform::nativePath(data() + "/emulators/pellion/cores/fakeb" +
                                   platform::kLibretroSuffix));
    EXPECT_EQ(library::firstUsableCore(";;"), "");
}

}  // namespace
