/*
 * Checks how a line of systems.ini becomes a System and how a whole file becomes the list of
 * systems. The SystemLine tests hand single lines to parseSystemLine, while the fixture's tests
 * write a systems.ini into the test's data folder and let loadSystems read it from there. Damaged,
 * hostile and very large files show what is dropped and where loading stops, and the ROM folder
 * functions then run on the same input. The last tests hold the shipped lists against a table of
 * expected systems, so a change to those lists has to be made here too.
 */
#include "library/systems_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "library/art_names.h"
#include "library/collections.h"
#include "library/rom_folders.h"
#include "library/systems_merge.h"
#include "platform/path_mapping.h"
#include "tests/support/test_folders.h"

namespace {

using namespace library;
using Texts = std::vector<std::string>;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a refused
// line the test therefore goes on with whatever parseSystemLine left in the system, and the
// message shows the line.
System parsed(const std::string& line) {
    System system;
    EXPECT_TRUE(parseSystemLine(line, system)) << line;
    return system;
}

// For lines that may be refused: gives back the verdict and throws the parsed system away.
bool accepted(const std::string& line) {
    System system;
    return parseSystemLine(line, system);
}

class SystemsFileTest : public qxtest::FoldersTest {
protected:
    // loadSystems is given no path, so the content has to be in this place before the call. Each
    // call replaces the earlier content, which lets one test load several files in turn.
    void writeSystems(const std::string& content) {
        qxtest::writeFile(data() + "/config/quorvex/systems.ini", content);
    }
};

TEST(SystemLine, FieldCountAndComments) {
    // A final empty field is not counted: "A\|B\|C\|" comes to three fields and is refused, while
    // "A\|B\|C\|\|" further down has a fourth, empty one and is accepted with no extensions.
    EXPECT_FALSE(accepted("A|B|C|"));
    EXPECT_FALSE(accepted("A|B|C"));
    // Has its four fields, but a '#' after leading blanks still makes it a comment.
    EXPECT_FALSE(accepted("   # NES | sdmc:/roms/nes | e | nes"));
    EXPECT_FALSE(accepted(" \t\r\n"));
    const System noExtensions = parsed("A|B|C||");
    EXPECT_TRUE(noExtensions.extensions.empty());
    EXPECT_EQ(noExtensions.name, "A");
    EXPECT_EQ(noExtensions.romFolder, "B");
    EXPECT_EQ(noExtensions.emulator, "C");
    // Empty inner fields count: this line has its four fields.
    EXPECT_EQ(parsed("||| nes").extensions, Texts{"nes"});
}

TEST(SystemLine, TwoCompleteLines) {
    const System nes = parsed("NES | sdmc:/roms/nes | sdmc:/emulators/nes/nes.exe | nes, zip");
    EXPECT_EQ(nes.name, "NES");
    EXPECT_EQ(nes.romFolder, "sdmc:/roms/nes");
    EXPECT_EQ(nes.emulator, "sdmc:/emulators/nes/nes.exe");
    EXPECT_EQ(nes.extensions, (Texts{"nes", "zip"}));
    EXPECT_EQ(nes.argMode, "rom");
    EXPECT_TRUE(nes.passGame);
    // The line has neither a colour nor an art name: the colour falls back to the default and the
    // art name is looked up from the folder name "nes".
    EXPECT_EQ(nes.colour, 0xFFA05A46u);
    EXPECT_EQ(nes.artName, "Nintendo - Nintendo Entertainment System");
    EXPECT_FALSE(nes.flatScan);
    EXPECT_FALSE(nes.isCollection);
    // Parsing leaves installed and games untouched; they cannot be known from the line.
    EXPECT_FALSE(nes.installed);
    EXPECT_TRUE(nes.games.empty());

    const System pc = parsed(
        "PC | sdmc:/roms/pc | sdmc:/emulators/dosbox/dosbox.exe | exe,bat | rom | #3366CC | DOS | "
        "alt=sdmc:/emulators/b.exe; sdmc:/emulators/c.exe | altargs=;-fullscreen | scan=deep");
    EXPECT_EQ(pc.artName, "DOS");
    EXPECT_EQ(pc.colour, packColour(0x33, 0x66, 0xCC, 255));
    EXPECT_EQ(pc.alternatives, (Texts{"sdmc:/emulators/b.exe", "sdmc:/emulators/c.exe"}));
    // The empty text before ';' keeps its place, so "-fullscreen" stays second, at the same
    // position as c.exe in alternatives.
    EXPECT_EQ(pc.altArgs, (Texts{"", "-fullscreen"}));
    EXPECT_EQ(pc.scanMode, 2);
    EXPECT_FALSE(pc.flatScan);
}

TEST(SystemLine, ExtensionsAndArgumentModes) {
    // Extensions are trimmed and put in lower case. The commas make four pieces, " NES ", " Smc"
    // and two empty ones; the last empty one is dropped and the one before it stays.
    EXPECT_EQ(parsed("A|B|C| NES , Smc,,").extensions, (Texts{"nes", "smc", ""}));
    // Case does not matter in the mode. "none" clears passGame but leaves argMode at "rom", and an
    // unknown word such as "path" acts like an empty field.
    const struct {
        const char* mode;
        bool passGame;
        const char* argMode;
    } modes[] = {{"NONE", false, "rom"},
                 {"Name", true, "name"},
                 {"ID", true, "id"},
                 {"path", true, "rom"},
                 {"", true, "rom"}};
    for (const auto& row : modes) {
        const System system = parsed(std::string("A|B|C|x|") + row.mode);
        EXPECT_EQ(system.passGame, row.passGame) << row.mode;
        EXPECT_EQ(system.argMode, row.argMode) << row.mode;
    }
}

TEST(SystemLine, Colours) {
    const struct {
        const char* text;
        // Alpha is the highest byte, then blue, green and red, so the text order is turned round:
        // "#ff000080" has red ff and alpha 80 and becomes 0x800000FF. Six digits get alpha FF.
        uint32_t colour;
    } rows[] = {{"#ff0000", 0xFF0000FF}, {"#ff000080", 0x800000FF}, {"ff0000", 0xFFA05A46},
                {"#fff", 0xFFA05A46},    {"", 0xFFA05A46},          {"#12345G", 0xFF452301}};
    // The '#' and the length decide whether the default colour is used, not the digits. "#12345G"
    // has the right length, so its digits are read up to the G as 0x12345, that is 012345: red 01,
    // green 23, blue 45.
    for (const auto& row : rows) {
        EXPECT_EQ(parsed(std::string("A|B|C|x|rom|") + row.text).colour, row.colour) << row.text;
    }
}

TEST(SystemLine, ArtNames) {
    // The last part of the folder path picks the art name, whatever its case; a folder that is not
    // known, like "mine" below, gives an empty one.
    EXPECT_EQ(parsed("A|sdmc:/roms/SNES|C|x").artName,
              "Nintendo - Super Nintendo Entertainment System");
    EXPECT_EQ(parsed("A|sdmc:/roms/mine|C|x").artName, "");
    EXPECT_EQ(parsed("A|sdmc:/roms/gba|C|x|rom||Mine").artName, "Mine");
    // The seventh field is empty, so the folder name decides; the Y is only the eighth.
    EXPECT_EQ(parsed("A|sdmc:/roms/gba|C|x|rom|||Y").artName, "Nintendo - Game Boy Advance");
    // An art option empties the name; an eighth field without '=' is no art name.
    EXPECT_EQ(parsed("A|sdmc:/roms/gba|C|x|rom||art=|Y").artName, "");
    // The option comes after the plain name in the seventh field and replaces it.
    EXPECT_EQ(parsed("A|sdmc:/roms/gba|C|x|rom||Y|art=Z").artName, "Z");
}

TEST(SystemLine, Options) {
    // The seventh field holds an '=', so it is read as an option and not as the art name. Unknown
    // options and fields without '=' are passed over without spoiling the rest of the line.
    const System system = parsed(
        "A|sdmc:/roms/a|C|x|rom||CLOCK = Boost | Args = -f  -v | core=mgba;gambatte |"
        " inside=PS3_GAME/USRDIR/EBOOT.BIN | inside=../x | unknown=1 | no equals |"
        " alt= a.exe ; ;b.exe | alt=c.exe | altargs=-f;;-x | altargs=-f; | altmode=name;;id |"
        " args=-g");
    EXPECT_EQ(system.clock, "boost");
    // A repeated args replaces the earlier one, so "-f  -v" is gone.
    EXPECT_EQ(system.args, "-g");
    EXPECT_EQ(system.core, "mgba;gambatte");
    // The later "inside=../x" is refused on its own and does not clear the good value before it.
    EXPECT_EQ(system.inside, "PS3_GAME/USRDIR/EBOOT.BIN");
    // A repeated alt adds to the list instead of replacing it, and empty entries are dropped.
    EXPECT_EQ(system.alternatives, (Texts{"a.exe", "b.exe", "c.exe"}));
    // Here empty entries stay, except one at the very end: "-f;;-x" gives three entries and "-f;"
    // only one.
    EXPECT_EQ(system.altArgs, (Texts{"-f", "", "-x", "-f"}));
    EXPECT_EQ(system.altModes, (Texts{"name", "", "id"}));
    EXPECT_EQ(parsed("A|B|C|x|rom||inside=../x").inside, "");
    // Refused for its ".." steps although the path does not begin with one.
    EXPECT_EQ(parsed("A|B|C|x|rom||inside=x/../../y").inside, "");
    // Only a path part that is exactly ".." counts as a parent step; dots inside a name are fine.
    EXPECT_EQ(parsed("A|B|C|x|rom||inside=Disc...1/GAME.BIN").inside, "Disc...1/GAME.BIN");
    EXPECT_EQ(parsed("A|B|C|x|rom||altargs=").altArgs, Texts{});
}

TEST(SystemLine, ScanModes) {
    // flat gives 1 and deep gives 2, while auto, an unknown word or no option gives 0. At 0 the
    // extensions decide: exe and pak, in either case, turn flatScan on. An explicit deep wins over
    // exe, and of two scan options the last one counts.
    const struct {
        const char* line;
        int scanMode;
        bool flatScan;
    } rows[] = {
        {"A|B|C|x|rom||scan=FLAT", 1, true},
        {"A|B|C|exe", 0, true},
        {"A|B|C|nes,PAK", 0, true},
        {"A|B|C|exe|rom||scan=deep", 2, false},
        {"A|B|C|exe|rom||scan=auto", 0, true},
        {"A|B|C|iso|rom||scan=other", 0, false},
        {"A|B|C|iso|rom||scan=deep|scan=flat", 1, true},
    };
    for (const auto& row : rows) {
        const System system = parsed(row.line);
        EXPECT_EQ(system.scanMode, row.scanMode) << row.line;
        EXPECT_EQ(system.flatScan, row.flatScan) << row.line;
    }
}

TEST_F(SystemsFileTest, LoadsAFileInOrderWithCrLfAndLf) {
    // Three of the eight lines are systems. "Broken" ends in a bar and so has only three fields,
    // and the last line has no line end but still loads. The options are compared exactly, so a CR
    // left at the end of a line would show up in core.
    writeSystems(
        "# Systems\r\n"
        "\r\n"
        "NES | sdmc:/roms/nes | /usr/bin/retroarch | nes,zip | rom | #E4000F | core=nestopia\r\n"
        "Broken|sdmc:/roms/x|y|\r\n"
        "  # Old | sdmc:/roms/old | z | old\n"
        "Game Boy Advance|sdmc:/roms/gba|/usr/bin/retroarch|gba|rom|#6A5ACD|core=mgba|\r\n"
        "Only|three|fields\n"
        "DOS | sdmc:/roms/dos | /usr/bin/dosbox | exe | none | #4A6A4A | args=-exit");
    const std::vector<System> systems = loadSystems();
    // Stops the test here on a wrong count, as the lines below index the list without a check.
    ASSERT_EQ(systems.size(), 3u);
    EXPECT_EQ(systems[0].name, "NES");
    EXPECT_EQ(systems[0].core, "nestopia");
    EXPECT_EQ(systems[0].colour, packColour(0xE4, 0x00, 0x0F, 255));
    EXPECT_EQ(systems[1].name, "Game Boy Advance");
    EXPECT_EQ(systems[1].core, "mgba");
    EXPECT_EQ(systems[1].extensions, Texts{"gba"});
    EXPECT_EQ(systems[2].name, "DOS");
    EXPECT_EQ(systems[2].args, "-exit");
    EXPECT_FALSE(systems[2].passGame);
    EXPECT_TRUE(systems[2].flatScan);
    EXPECT_EQ(systems[2].artName, "DOS");
}

// The checked-in files of tests/library/data/systems, which the fuzzing starts from too.
TEST_F(SystemsFileTest, WellFormedDamagedAndHostileFilesLoadAsTheRulesSay) {
    writeSystems(qxtest::fixture("library/data/systems/well-formed.ini"));
    std::vector<System> systems = loadSystems();
    ASSERT_EQ(systems.size(), 5u);
    EXPECT_EQ(systems[0].name, "Game Boy Advance");
    EXPECT_EQ(systems[0].extensions, (Texts{"gba", "zip"}));
    EXPECT_EQ(systems[0].core, "mgba");
    EXPECT_EQ(systems[0].alternatives, Texts{"/usr/games/mgba-qt"});
    EXPECT_EQ(systems[1].name, "Super Nintendo");
    EXPECT_EQ(systems[2].clock, "turbo");
    EXPECT_EQ(systems[2].scanMode, 2);
    EXPECT_EQ(systems[3].artName, "Nintendo - Wii");
    EXPECT_EQ(systems[3].args, "-b -e");
    EXPECT_FALSE(systems[4].passGame);
    EXPECT_TRUE(systems[4].flatScan);

    // Lines without their four fields are passed over; a cut last line keeps what it has; the
    // byte-order mark in front of the first is not part of its name.
    writeSystems(qxtest::fixture("library/data/systems/damaged.ini"));
    systems = loadSystems();
    std::vector<std::string> names;
    for (const System& system : systems) names.push_back(system.name);
    EXPECT_EQ(names, (Texts{"Game Boy", "Master System", "Genesis"}));
    EXPECT_EQ(systems[2].extensions, (Texts{"md", "bin"}));
    EXPECT_EQ(systems[2].argMode, "rom");

    // Nothing in a line leads a game's path out of its folder: an inside path that climbs is
    // dropped, and an art name that climbs names no file.
    writeSystems(qxtest::fixture("library/data/systems/hostile.ini"));
    systems = loadSystems();
    ASSERT_FALSE(systems.empty());
    EXPECT_EQ(systems[0].name, "Escape");
    EXPECT_EQ(systems[0].inside, "");
    // The climbing name is still stored in the system, unlike the inside path; artNameFitsPaths is
    // the test that has to refuse it before it is used in a path.
    EXPECT_FALSE(artNameFitsPaths(systems[0].artName));
    for (const System& system : systems) {
        EXPECT_FALSE(platform::hasParentStep(system.inside)) << system.name;
    }
    // The ROM folders made for them stay below the roms folder.
    ensureRomFolders(systems);
    EXPECT_FALSE(qxtest::pathExists(data() + "/../outside"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/outside"));
    // A deep folder is no reason to refuse it: all eight levels below roms are made.
    EXPECT_TRUE(std::filesystem::is_directory(data() + "/roms/a/b/c/d/e/f/g/h"));
}

TEST_F(SystemsFileTest, AHugeFileGivesItsFirstSystemsAndTheirFoldersOnly) {
    // Every line a system of its own folder, the first one too long to be one.
    const auto file = [](size_t systems) {
        // The first three fields are in order, so only the length of the line keeps this system
        // and its folder out.
        std::string text = "Long | sdmc:/roms/long | emu | " + std::string(5000, 'a') + "\r\n";
        for (size_t i = 0; i < systems; ++i) {
            text += "System " + std::to_string(i) + " | sdmc:/roms/s" + std::to_string(i) +
                    " | emu | gb\r\n";
        }
        return text;
    };
    // Counts the direct entries of roms. The iterator throws if roms does not exist, so this is
    // called only after createRomFolders.
    const auto folderCount = [this] {
        const auto entries = std::filesystem::directory_iterator(data() + "/roms");
        return std::distance(begin(entries), end(entries));
    };
    struct Case {
        size_t systems;
        bool tooMany;
    };
    // Exactly the limit, one more, and far more. The first case also shows that the overlong line
    // does not count towards the limit, since tooMany has to stay false there.
    for (const Case c :
         {Case{kMaxSystems, false}, Case{kMaxSystems + 1, true}, Case{20000, true}}) {
        SCOPED_TRACE(c.systems);
        // Folders left from the round before would be counted in this one.
        std::filesystem::remove_all(data() + "/roms");
        writeSystems(file(c.systems));
        // Starts as the opposite of what is expected, so loadSystems has to set it in both
        // directions to pass.
        bool tooMany = !c.tooMany;
        const std::vector<System> systems = loadSystems(&tooMany);
        EXPECT_EQ(tooMany, c.tooMany);
        ASSERT_EQ(systems.size(), kMaxSystems);
        EXPECT_EQ(systems.front().name, "System 0");
        EXPECT_EQ(systems.back().name, "System " + std::to_string(kMaxSystems - 1));
        // Reads the file again by itself instead of taking the loaded systems, so it has to stop
        // at the same limit and skip the same long line.
        createRomFolders(data() + "/config/quorvex/systems.ini", data());
        EXPECT_EQ(folderCount(), static_cast<long>(kMaxSystems));
        EXPECT_FALSE(qxtest::pathExists(data() + "/roms/long"));
        EXPECT_TRUE(qxtest::pathExists(data() + "/roms/s" + std::to_string(kMaxSystems - 1)));
    }
}

// Neither case is an error to the caller: both give an empty list.
TEST_F(SystemsFileTest, MissingOrEmptyFileGivesNoSystems) {
    EXPECT_TRUE(loadSystems().empty());
    writeSystems("");
    EXPECT_TRUE(loadSystems().empty());
}

TEST(Collections, FiveRecordsWithTheirIdsNamesAndColours) {
    const std::vector<System> collections = makeCollections();
    ASSERT_EQ(collections.size(), 5u);
    // The order is part of the contract, as the position in the list is what collectionId takes.
    // The colours have red in the lowest byte: 0xFF8A2A3F is red 3F, green 2A, blue 8A.
    const std::pair<const char*, uint32_t> expected[] = {{"Search", 0xFF8A2A3F},
                                                         {"Recently played", 0xFFA82F5A},
                                                         {"Favourites", 0xFFB83F8A},
                                                         {"My collection", 0xFF78346E},
                                                         {"Continue", 0xFFC83C78}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(collections[i].name, expected[i].first);
        EXPECT_EQ(collections[i].colour, expected[i].second);
        EXPECT_TRUE(collections[i].isCollection);
        // Set from the start, unlike in a system parsed from a line, where it is false.
        EXPECT_TRUE(collections[i].installed);
        EXPECT_TRUE(collections[i].romFolder.empty() && collections[i].artName.empty());
        EXPECT_EQ(collections[i].argMode, "rom");
        // collectionIndexOfId has to undo collectionId at each of the five positions.
        EXPECT_EQ(collectionIndexOfId(collectionId(i)), i);
    }
    EXPECT_EQ(collectionId(kSearchCollection), -1);
    EXPECT_EQ(collectionId(kContinueCollection), -5);
}

// The shipped list: Debian's RetroArch with Debian's libretro cores first, then Debian's
// stand-alone emulators.
TEST_F(SystemsFileTest, TheShippedListLoads) {
    // The order matters: the systems are compared with this table by position, and the checks by
    // number at the end of the loop rely on it too.
    const struct {
        const char* name;
        const char* folder;
        const char* emulator;
        const char* core;
    } expected[] = {
        {"Nintendo Entertainment System", "sdmc:/roms/nes", "/usr/bin/retroarch", "nestopia"},
        {"Super Nintendo", "sdmc:/roms/snes", "/usr/bin/retroarch",
         "bsnes_mercury_performance;bsnes_mercury_balanced;bsnes_mercury_accuracy"},
        {"Nintendo 64", "sdmc:/roms/n64", "/usr/games/mupen64plus", ""},
        {"Game Boy", "sdmc:/roms/gb", "/usr/bin/retroarch", "gambatte;mgba"},
        {"Game Boy Color", "sdmc:/roms/gbc", "/usr/bin/retroarch", "gambatte;mgba"},
        {"Game Boy Advance", "sdmc:/roms/gba", "/usr/bin/retroarch", "mgba"},
        {"Nintendo DS", "sdmc:/roms/nds", "/usr/bin/retroarch", "desmume"},
        {"Virtual Boy", "sdmc:/roms/vb", "/usr/bin/retroarch", "mednafen_vb"},
        {"GameCube", "sdmc:/roms/gc", "/usr/games/dolphin-emu", ""},
        {"Wii", "sdmc:/roms/wii", "/usr/games/dolphin-emu", ""},
        {"PlayStation", "sdmc:/roms/psx", "/usr/bin/retroarch", "mednafen_psx"},
        {"PC Engine", "sdmc:/roms/pce", "/usr/bin/retroarch", "mednafen_pce_fast"},
        {"WonderSwan", "sdmc:/roms/ws", "/usr/bin/retroarch", "mednafen_wswan"},
        {"WonderSwan Color", "sdmc:/roms/wsc", "/usr/bin/retroarch", "mednafen_wswan"},
        {"Mega Drive", "sdmc:/roms/megadrive", "/usr/games/mednafen", ""},
        {"Master System", "sdmc:/roms/sms", "/usr/games/mednafen", ""},
        {"Game Gear", "sdmc:/roms/gg", "/usr/games/mednafen", ""},
        {"Neo Geo Pocket Color", "sdmc:/roms/ngpc", "/usr/games/mednafen", ""},
        {"Atari Lynx", "sdmc:/roms/lynx", "/usr/games/mednafen", ""},
        {"Atari 2600", "sdmc:/roms/atari2600", "/usr/bin/stella", ""},
        {"DOS", "sdmc:/roms/dos", "/usr/bin/dosbox", ""},
    };
    // Core file names of Debian 12's libretro-* packages.
    const std::set<std::string> debianCores = {"nestopia",
                                               "bsnes_mercury_performance",
                                               "bsnes_mercury_balanced",
                                               "bsnes_mercury_accuracy",
                                               "gambatte",
                                               "mgba",
                                               "desmume",
                                               "mednafen_vb",
                                               "mednafen_psx",
                                               "mednafen_pce_fast",
                                               "mednafen_wswan"};

    for (const char* file : {"systems.ini", "systems-previous.ini"}) {
        writeSystems(qxtest::readFile(std::string(QX_SOURCE_DIR) + "/data/config/quorvex/" + file));
        const std::vector<System> systems = loadSystems();
        // systems-previous.ini holds the lines of the releases before, one after the other:
        // the first release's whole list, then the lines later releases changed.
        ASSERT_GE(systems.size(), std::size(expected)) << file;
        // Lines beyond the table may only repeat a system of the table, found by name, with its
        // emulator and core unchanged. Other fields, such as the extensions, may differ.
        for (size_t i = std::size(expected); i < systems.size(); ++i) {
            const auto same =
                std::find_if(std::begin(expected), std::end(expected),
                             [&](const auto& e) { return e.name == systems[i].name; });
            // Has to stop the test on an unknown name, because the next lines read through the
            // iterator.
            ASSERT_NE(same, std::end(expected)) << systems[i].name;
            EXPECT_EQ(systems[i].emulator, same->emulator);
            EXPECT_EQ(systems[i].core, same->core);
        }
        // New for each file, since both files name the same folders. insert reports false for a
        // folder already in the set, so two systems sharing one fail below.
        std::set<std::string> folders;
        for (size_t i = 0; i < std::size(expected); ++i) {
            const System& system = systems[i];
            EXPECT_EQ(system.name, expected[i].name);
            // This release's RetroArch reads our settings file on top of the user's own.
            if (file == std::string("systems.ini") && system.emulator == "/usr/bin/retroarch") {
                EXPECT_EQ(system.args, "--appendconfig=sdmc:/retroarch/quorvex.cfg") << system.name;
            }
            EXPECT_EQ(system.romFolder, expected[i].folder);
            EXPECT_EQ(system.emulator, expected[i].emulator);
            EXPECT_EQ(system.core, expected[i].core) << system.name;
            EXPECT_FALSE(system.artName.empty()) << system.name;
            EXPECT_FALSE(system.extensions.empty()) << system.name;
            // A colour field that is missing or badly formed would leave the default here.
            EXPECT_NE(system.colour, kDefaultSystemColour) << system.name;
            EXPECT_TRUE(system.passGame);
            EXPECT_TRUE(folders.insert(system.romFolder).second) << system.romFolder;
            for (const std::string& extension : system.extensions) {
                EXPECT_FALSE(extension.empty()) << system.name;
            }
            std::string core;
            // The added ';' ends the last name as well, so "gambatte;mgba" gives both names. An
            // empty core gives only the ';' and no name to check.
            for (const char c : system.core + ";") {
                if (c != ';') {
                    core += c;
                } else if (!core.empty()) {
                    EXPECT_TRUE(debianCores.count(core)) << core;
                    core.clear();
                }
            }
        }
        // By position in the table: 5 is Game Boy Advance, 8 is GameCube and 20 is DOS.
        EXPECT_EQ(systems[5].alternatives, Texts{"/usr/games/mgba-qt"});
        EXPECT_EQ(systems[8].args, "-b -e");
        EXPECT_TRUE(systems[20].flatScan);
        EXPECT_EQ(systems[20].args, "-exit");
    }
}

// Zipped games count wherever the emulator reads zips: RetroArch for every cartridge core,
// Mednafen and Stella themselves; not the disc systems, Mupen64Plus, Dolphin or DOSBox.
TEST_F(SystemsFileTest, TheShippedListTakesZipsWhereTheEmulatorReadsThem) {
    writeSystems(qxtest::readFile(std::string(QX_SOURCE_DIR) + "/data/config/quorvex/systems.ini"));
    const std::set<std::string> withoutZips = {"Nintendo 64", "GameCube", "Wii", "PlayStation",
                                               "DOS"};
    for (const System& system : loadSystems()) {
        const bool zip = std::count(system.extensions.begin(), system.extensions.end(), "zip") > 0;
        // Checks both directions: a listed system must not have zip, and a system not listed must
        // have it.
        EXPECT_EQ(zip, withoutZips.count(system.name) == 0) << system.name;
    }
}

// The file says what sdmc:/ is and what each field holds, before the first system.
TEST_F(SystemsFileTest, TheShippedListOpensWithWhatItsFieldsMean) {
    const std::string text =
        qxtest::readFile(std::string(QX_SOURCE_DIR) + "/data/config/quorvex/systems.ini");
    // The line break in front ties the match to the start of a line, so the head ends right before
    // the first system.
    const std::string head = text.substr(0, text.find("\nNintendo Entertainment System |"));
    for (const char* words : {"sdmc:/", "data folder", "name", "ROM folder", "emulator",
                              "extensions", "argument mode", "colour", "art name", "options"}) {
        EXPECT_NE(head.find(words), std::string::npos) << words;
    }
}

}  // namespace
