/*
 * Tests planLaunch, which turns a system, a game and the facts about the launch into a command or
 * a refusal text. A table of cases runs through one parameterized test that compares the argument
 * list and its quoted text; single tests cover the other results, such as the core, the cheat file
 * and the position of the game argument. plainSystem() and retroarchSystem() are starting points
 * that a case changes, and facts() says which emulator was picked. Title ID mode reads the game's
 * file, so it has a fixture with real folders.
 */
#include "library/launch_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using library::Game;
using library::LaunchFacts;
using library::System;

const std::string kCore = "/usr/lib/x86_64-linux-gnu/libretro/mgba_libretro.so";

// The argument and mode lists hold two entries for three alternatives, so the third has none of
// its own. The quoted blank in args has to survive the split as one argument.
System plainSystem() {
    System s;
    s.name = "Game Boy Advance";
    s.romFolder = "sdmc:/roms/gba";
    s.emulator = "/usr/games/mgba-qt";
    s.args = "-f --log \"my log.txt\"";
    s.alternatives = {"/usr/bin/alt-one", "/usr/bin/alt-two", "/usr/bin/alt-three"};
    s.altArgs = {"--one", ""};
    s.altModes = {"", "name"};
    s.artName = "Nintendo - Game Boy Advance";
    return s;
}

System retroarchSystem() {
    System s = plainSystem();
    s.emulator = "/usr/bin/retroarch";
    s.args = "--max-frames=30";
    // The core list is parted by semicolons, and its first entry is the one that a refusal names
    // when none is installed.
    s.core = "mgba;gpsp";
    return s;
}

// One row of the table: the input of planLaunch and the command expected from it, both as a list
// of arguments and as a line of text in which arguments with blanks are quoted.
struct CommandCase {
    const char* name;
    System system;
    Game game;
    LaunchFacts facts;
    std::vector<std::string> argv;
    std::string text;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of CommandCase. It prints the case's name in messages instead of the bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

Game game(const std::string& file, const std::string& title) {
    return Game{file, title, 0};
}

// An empty core stands for no usable core. What isn't set here keeps its LaunchFacts default, and
// the cases that need resume, an engine or a runner core set it themselves.
LaunchFacts facts(const std::string& emulator, const std::string& core = "") {
    LaunchFacts f;
    f.emulator = emulator;
    f.usableCore = core;
    return f;
}

std::vector<CommandCase> commandCases() {
    std::vector<CommandCase> cases;
    const Game zelda = game("Zelda (USA).gba", "Zelda (USA)");
    cases.push_back(
        {"DefaultWithArgs",
         plainSystem(),
         zelda,
         facts("/usr/games/mgba-qt"),
         {"/usr/games/mgba-qt", "-f", "--log", "my log.txt", "sdmc:/roms/gba/Zelda (USA).gba"},
         "/usr/games/mgba-qt -f --log \"my log.txt\" \"sdmc:/roms/gba/Zelda (USA).gba\""});
    {
        // The alternative's own arguments replace the system's, and its empty mode means the
        // ROM path even though the system passes the title.
        System s = plainSystem();
        s.argMode = "name";
        cases.push_back({"AlternativeGetsAltArgsAndRomMode",
                         s,
                         zelda,
                         facts("/usr/bin/alt-one"),
                         {"/usr/bin/alt-one", "--one", "sdmc:/roms/gba/Zelda (USA).gba"},
                         "/usr/bin/alt-one --one \"sdmc:/roms/gba/Zelda (USA).gba\""});
        // alt-two is at index 1: its arguments are the empty string, which adds nothing to the
        // command, and its mode passes the title.
        cases.push_back({"AlternativeWithNameMode",
                         s,
                         zelda,
                         facts("/usr/bin/alt-two"),
                         {"/usr/bin/alt-two", "Zelda (USA)"},
                         "/usr/bin/alt-two \"Zelda (USA)\""});
        // Index 2 lies past the end of both lists, which counts as no arguments and the ROM path.
        // The system's own -f and name mode must not leak in.
        cases.push_back({"AlternativeBeyondTheArgLists",
                         s,
                         zelda,
                         facts("/usr/bin/alt-three"),
                         {"/usr/bin/alt-three", "sdmc:/roms/gba/Zelda (USA).gba"},
                         "/usr/bin/alt-three \"sdmc:/roms/gba/Zelda (USA).gba\""});
        cases.push_back({"DefaultKeepsTheSystemsNameMode",
                         s,
                         zelda,
                         facts("/usr/games/mgba-qt"),
                         {"/usr/games/mgba-qt", "-f", "--log", "my log.txt", "Zelda (USA)"},
                         "/usr/games/mgba-qt -f --log \"my log.txt\" \"Zelda (USA)\""});
    }
    {
        // Listed among the alternatives too: still the default.
        System s = retroarchSystem();
        // With the default put first among the alternatives, --never would show up in the command
        // if the alternative's arguments were taken.
        s.alternatives.insert(s.alternatives.begin(), s.emulator);
        s.altArgs.insert(s.altArgs.begin(), "--never");
        cases.push_back({"DefaultAlsoAnAlternative",
                         s,
                         zelda,
                         facts(s.emulator, kCore),
                         {"/usr/bin/retroarch", "--max-frames=30", "-L", kCore,
                          "sdmc:/roms/gba/Zelda (USA).gba"},
                         "/usr/bin/retroarch --max-frames=30 -L " + kCore +
                             " \"sdmc:/roms/gba/Zelda (USA).gba\""});
    }
    {
        // A file name that tries to close its quotes and add an option stays one argument.
        const Game evil = game("a\" --appendconfig=/tmp/x.cfg \"b.gba", "a\" --appendconfig");
        // In the argument list the name stands as it is. In the text each quote within it is
        // doubled, so a" becomes a"" inside the outer quotes.
        cases.push_back({"QuotesAndBlanksStayOneArgument",
                         retroarchSystem(),
                         evil,
                         facts("/usr/bin/retroarch", kCore),
                         {"/usr/bin/retroarch", "--max-frames=30", "-L", kCore,
                          "sdmc:/roms/gba/a\" --appendconfig=/tmp/x.cfg \"b.gba"},
                         "/usr/bin/retroarch --max-frames=30 -L " + kCore +
                             " \"sdmc:/roms/gba/a\"\" --appendconfig=/tmp/x.cfg \"\"b.gba\""});
    }
    {
        // The core list and --max-frames=30 belong to the default emulator, RetroArch, so an
        // alternative gets neither its arguments nor a -L.
        System s = retroarchSystem();
        s.alternatives = {"/usr/games/mgba-qt"};
        s.altArgs = {};
        cases.push_back({"AlternativeOfACoreSystemHasNoCore",
                         s,
                         zelda,
                         facts("/usr/games/mgba-qt", ""),
                         {"/usr/games/mgba-qt", "sdmc:/roms/gba/Zelda (USA).gba"},
                         "/usr/games/mgba-qt \"sdmc:/roms/gba/Zelda (USA).gba\""});
    }
    {
        System s = plainSystem();
        // The upper case shows that the program's name is matched in any case. The BIOS option
        // goes right after the program, before the system's -b -e, and the inside path is joined
        // to the game's folder.
        s.emulator = "/usr/games/DOLPHIN-EMU";
        s.args = "-b -e";
        s.inside = "sys/main.dol";
        LaunchFacts f = facts(s.emulator);
        f.skipBios = false;
        cases.push_back({"DolphinOptionBeforeArgsAndInsidePath",
                         s,
                         game("Wind Waker", "Wind Waker"),
                         f,
                         {"/usr/games/DOLPHIN-EMU", "-C", "Dolphin.Core.SkipIPL=False", "-b", "-e",
                          "sdmc:/roms/gba/Wind Waker/sys/main.dol"},
                         "/usr/games/DOLPHIN-EMU -C Dolphin.Core.SkipIPL=False -b -e "
                         "\"sdmc:/roms/gba/Wind Waker/sys/main.dol\""});
    }
    {
        System s = plainSystem();
        // Nothing sets skipBios here, so the True in the command comes from the default of
        // LaunchFacts.
        s.emulator = "C:/Emu/Dolphin.exe";
        s.args = "";
        cases.push_back({"DolphinExeSkipsTheBios",
                         s,
                         zelda,
                         facts(s.emulator),
                         {"C:/Emu/Dolphin.exe", "-C", "Dolphin.Core.SkipIPL=True",
                          "sdmc:/roms/gba/Zelda (USA).gba"},
                         "C:/Emu/Dolphin.exe -C Dolphin.Core.SkipIPL=True "
                         "\"sdmc:/roms/gba/Zelda (USA).gba\""});
    }
    {
        // Resume: only an engine or a runner core keeps resume states, and only with a game.
        System s = plainSystem();
        s.emulator = "sdmc:/switch/quorvex/cores/snes9x.nro";
        s.args = "";
        LaunchFacts f = facts(s.emulator);
        f.engine = "snes9x";
        f.resume = true;
        cases.push_back({"ResumeOnAnEngine",
                         s,
                         zelda,
                         f,
                         {s.emulator, "sdmc:/roms/gba/Zelda (USA).gba", "--resume"},
                         "sdmc:/switch/quorvex/cores/snes9x.nro "
                         "\"sdmc:/roms/gba/Zelda (USA).gba\" --resume"});
        // f still asks for a resume, but a command without a game gets no --resume.
        s.passGame = false;
        cases.push_back({"ResumeWithoutAGameAddsNothing",
                         s,
                         zelda,
                         f,
                         {s.emulator},
                         "sdmc:/switch/quorvex/cores/snes9x.nro"});
        System r = retroarchSystem();
        LaunchFacts g = facts(r.emulator, kCore);
        g.resume = true;
        cases.push_back({"ResumeOnRetroArchAddsNothing",
                         r,
                         zelda,
                         g,
                         {"/usr/bin/retroarch", "--max-frames=30", "-L", kCore,
                          "sdmc:/roms/gba/Zelda (USA).gba"},
                         "/usr/bin/retroarch --max-frames=30 -L " + kCore +
                             " \"sdmc:/roms/gba/Zelda (USA).gba\""});
        System p = plainSystem();
        p.emulator = "sdmc:/switch/quorvex/cores/pellion-mgba.nro";
        p.args = "";
        LaunchFacts h = facts(p.emulator);
        h.runnerCore = "mgba";
        h.resume = true;
        cases.push_back({"ResumeOnARunnerCore",
                         p,
                         zelda,
                         h,
                         {p.emulator, "sdmc:/roms/gba/Zelda (USA).gba", "--resume"},
                         "sdmc:/switch/quorvex/cores/pellion-mgba.nro "
                         "\"sdmc:/roms/gba/Zelda (USA).gba\" --resume"});
    }
    return cases;
}

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, HasEachPieceAsItsOwnArgument) {
    const CommandCase& c = GetParam();
    const library::LaunchPlan plan = library::planLaunch(c.system, c.game, c.facts);
    EXPECT_EQ(plan.refusal, "");
    // The list and the text are compared separately, because a text that looks right could still
    // come from a wrong split.
    EXPECT_EQ(plan.command.argv, c.argv);
    EXPECT_EQ(plan.command.quotedText(), c.text);
}

// The case names become parts of the test names, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Launch, CommandLine, ::testing::ValuesIn(commandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchPlan, TheGameArgumentIsMarkedAndNeverBeginsWithADash) {
    System s = plainSystem();
    const Game help = game("--help.zip", "--help");
    library::LaunchPlan plan = library::planLaunch(s, help, facts(s.emulator));
    EXPECT_EQ(plan.refusal, "");
    // Index 4 follows the program and its three arguments -f, --log and my log.txt. It is asserted
    // because the next line reads argv at that index.
    ASSERT_EQ(plan.command.gameArgument, 4);
    EXPECT_EQ(plan.command.argv[4], "sdmc:/roms/gba/--help.zip");

    // By its title the same file would be the emulator's --help option.
    s.argMode = "name";
    plan = library::planLaunch(s, help, facts(s.emulator));
    EXPECT_EQ(plan.refusal,
              "Can't start --help.zip: the emulator would read its name as an option (it begins "
              "with -)");
    // A dash further into the title can't be taken for an option, so it isn't refused.
    EXPECT_TRUE(library::planLaunch(s, game("a-b.zip", "a-b"), facts(s.emulator)).refusal.empty());

    // With no game passed there is no argument to mark, which the plan says with -1.
    s.passGame = false;
    EXPECT_EQ(library::planLaunch(s, help, facts(s.emulator)).command.gameArgument, -1);
}

// The core a launch loads, which the game's journal then notes: the installed one of the list,
// the one the arguments load, a runner's or an engine; none for a stand-alone emulator.
TEST(LaunchPlan, NamesTheCoreItLoads) {
    const Game zelda = game("Zelda (USA).gba", "Zelda (USA)");
    System listed = retroarchSystem();
    const std::string second = "/usr/lib/x86_64-linux-gnu/libretro/gpsp_libretro.so";
    // The list is mgba;gpsp, but the usable core is the second one, so the plan names gpsp and not
    // the first entry.
    EXPECT_EQ(library::planLaunch(listed, zelda, facts(listed.emulator, second)).core, "gpsp");
    System loaded = plainSystem();
    loaded.emulator = "/opt/retroarch";
    // Here the core comes from the path after -L: the folder and _libretro.so are taken off, which
    // leaves mesen.
    loaded.args = "-L /opt/cores/mesen_libretro.so";
    EXPECT_EQ(library::planLaunch(loaded, zelda, facts(loaded.emulator)).core, "mesen");
    System runner = plainSystem();
    runner.emulator = "sdmc:/emulators/pellion/pellion-mgba";
    runner.args = "";
    LaunchFacts runnerFacts = facts(runner.emulator);
    runnerFacts.runnerCore = "mgba";
    EXPECT_EQ(library::planLaunch(runner, zelda, runnerFacts).core, "mgba");
    EXPECT_EQ(library::planLaunch(plainSystem(), zelda, facts("/usr/games/mgba-qt")).core, "");
}

TEST(LaunchPlan, NoInstalledCoreRefusesNamingTheFirstCore) {
    // The empty usable core means that neither mgba nor gpsp is installed; the text names just
    // mgba, the first.
    const System s = retroarchSystem();
    const auto plan = library::planLaunch(s, game("x.gba", "x"), facts(s.emulator, ""));
    EXPECT_EQ(plan.refusal,
              "Install Game Boy Advance's emulator from the Store (the mgba core for Quorvex "
              "Pellion)");

    // With Debian's package for the core, the refusal names it instead.
    const library::InstallPackages packages =
        library::parseInstallPackages("core\tmgba\tlibretro-mgba\n");
    LaunchFacts withPackages = facts(s.emulator, "");
    // The facts hold a pointer, so packages has to outlive the planLaunch call.
    withPackages.packages = &packages;
    EXPECT_EQ(library::planLaunch(s, game("x.gba", "x"), withPackages).refusal,
              "Core missing: mgba. Install it with: sudo apt install libretro-mgba");
}

TEST(LaunchPlan, BootlogoLineIsForPcsxRearmedOnlyWithItsExactName) {
    System s = plainSystem();
    s.args = "";
    s.emulator = "sdmc:/switch/quorvex/cores/pellion-pcsx_rearmed.nro";
    auto plan = library::planLaunch(s, game("x.cue", "x"), facts(s.emulator));
    EXPECT_TRUE(plan.rewritesBootlogo);
    EXPECT_EQ(plan.cheatPath, "sdmc:/config/quorvex-pellion/cheats/pcsx_rearmed/x.cht");

    // A capital P is enough to lose the rewrite, since this name is compared exactly, unlike the
    // Dolphin names.
    s.emulator = "sdmc:/switch/quorvex/cores/Pellion-pcsx_rearmed.nro";
    EXPECT_FALSE(library::planLaunch(s, game("x.cue", "x"), facts(s.emulator)).rewritesBootlogo);

    // The plain runner given the pcsx_rearmed core rewrites it too, and gets no Dolphin option.
    s.emulator = "sdmc:/emulators/pellion.exe";
    // The file name pellion.exe carries no core, so the bootlogo and the cheat folder go by the
    // core that the runner is given.
    s.core = "pcsx_rearmed";
    plan = library::planLaunch(s, game("x.cue", "x"),
                               facts(s.emulator, "/data/cores/pcsx_rearmed_libretro.so"));
    EXPECT_TRUE(plan.rewritesBootlogo);
    EXPECT_EQ(plan.cheatPath, "sdmc:/config/quorvex-pellion/cheats/pcsx_rearmed/x.cht");
}

TEST(LaunchPlan, CheatPathByEmulatorKind) {
    System s = plainSystem();
    s.args = "";
    const Game g = game("Zelda.gba", "Zelda");
    struct Row {
        std::string emulator, engine, expected;
    };
    // An engine has its cheats under its own name, a pellion- program under the core in its file
    // name, and a RetroArch core on the card under the system's art name. The file is the title
    // with .cht.
    const std::vector<Row> rows = {
        {"sdmc:/switch/quorvex/cores/mgba.nro", "mgba",
         "sdmc:/config/quorvex/cheats/mgba/Zelda.cht"},
        {"sdmc:/switch/quorvex/cores/pellion-gpsp.nro", "",
         "sdmc:/config/quorvex-pellion/cheats/gpsp/Zelda.cht"},
        {"sdmc:/retroarch/cores/mgba_libretro.so", "",
         "sdmc:/retroarch/cheats/Nintendo - Game Boy Advance/Zelda.cht"},
        // Debian's RetroArch keeps cheats of its own: no fetch, no network during the launch.
        {"/usr/bin/retroarch", "", ""},
    };
    for (const Row& row : rows) {
        s.emulator = row.emulator;
        LaunchFacts f = facts(row.emulator);
        f.engine = row.engine;
        EXPECT_EQ(library::planLaunch(s, g, f).cheatPath, row.expected) << row.emulator;
    }
    // The engine's path holds no art name, yet without one there is no cheat path either.
    s.artName = "";
    s.emulator = "sdmc:/switch/quorvex/cores/mgba.nro";
    LaunchFacts f = facts(s.emulator);
    f.engine = "mgba";
    EXPECT_EQ(library::planLaunch(s, g, f).cheatPath, "");

    // An art name that would climb out of the cheats folder gives no cheat file at all.
    s.artName = "../../../config/quorvex";
    s.emulator = "sdmc:/retroarch/cores/mgba_libretro.so";
    EXPECT_EQ(library::planLaunch(s, g, facts(s.emulator)).cheatPath, "");
}

TEST(LaunchPlan, SessionFileOnlyForTheDolphinBuildInAnyCase) {
    System s = plainSystem();
    for (const char* name : {"QUORVEX-DOLPHIN.nro", "quorvex-dolphin.nro"}) {
        s.emulator = std::string("sdmc:/switch/quorvex/cores/") + name;
        EXPECT_TRUE(
            library::planLaunch(s, game("a.iso", "a"), facts(s.emulator)).writesSessionFile);
    }
    s.emulator = "/usr/games/dolphin-emu";
    EXPECT_FALSE(library::planLaunch(s, game("a.iso", "a"), facts(s.emulator)).writesSessionFile);
}

// Needs the folders because the id mode opens the ROM file to read its first line; the other plans
// here are made without such a file.
class TitleIdMode : public qxtest::FoldersTest {};

TEST_F(TitleIdMode, PassesTheFirstLineTrimmedWithoutQuotes) {
    System s = plainSystem();
    s.emulator = "/usr/bin/vita3k";
    s.args = "-r";
    s.argMode = "id";
    struct Row {
        std::string content, expected;
    };
    // Only the first line counts. It is trimmed, then its quotes are removed, without a second
    // trim. The row of three quotes is left with nothing, which is refused like an empty file.
    const std::vector<Row> rows = {
        {"\"PCSE00120\"\nsecond line", "PCSE00120"},
        {"  PCSB00001 \r\n", "PCSB00001"},
        {"\" \"\n", " "},  // trimmed first, so the quoted blank survives
        {"", ""},
        {"   \n", ""},
        {"\"\"\"\n", ""},
    };
    for (const Row& row : rows) {
        qxtest::writeFile(data() + "/roms/gba/Game.psv", row.content);
        const auto plan = library::planLaunch(s, game("Game.psv", "Game"), facts(s.emulator));
        if (row.expected.empty()) {
            EXPECT_EQ(plan.refusal, "Put the game's title ID (like PCSE00120) inside Game.psv")
                << row.content;
        } else {
            EXPECT_EQ(plan.refusal, "");
            EXPECT_EQ(plan.command.argv,
                      (std::vector<std::string>{s.emulator, "-r", row.expected}));
        }
    }
    // The file has to go for both checks below: the first is about a missing file, and mkfifo
    // fails if the path exists.
    std::remove((data() + "/roms/gba/Game.psv").c_str());
    EXPECT_NE(library::planLaunch(s, game("Game.psv", "Game"), facts(s.emulator)).refusal, "");

    // A FIFO without a writer would block a plain open: it is not read at all.
    ASSERT_EQ(mkfifo((data() + "/roms/gba/Game.psv").c_str(), 0600), 0);
    EXPECT_TRUE(qxtest::finishesInChild(20, [&] {
        return library::planLaunch(s, game("Game.psv", "Game"), facts(s.emulator)).refusal ==
               "Put the game's title ID (like PCSE00120) inside Game.psv";
    }));
}

}  // namespace
