/*
 * Runs the ROM scan over real folders and compares the games it finds, mostly by file name and in
 * order. A test lays out a tree below the ROM folder, describes it with a System and calls
 * scanSystem(), which fills in that System's games and also sets its selection, its installed
 * state and whether the scan was cut short. The last tests go through loadSystems(), which reads
 * the list of systems from systems.ini and scans each of them.
 */
#include "library/rom_scan.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <set>

#include "library/systems_file.h"
#include "platform/log.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using library::Game;
using library::System;
using Texts = std::vector<std::string>;

struct File {
    std::string path;  // below the ROM folder; a trailing '/' makes a folder
    std::string content;
};

// One tree with the settings to scan it by and the games expected from it.
struct TreeCase {
    const char* name;
    std::vector<File> files;
    Texts extensions;
    bool flat;
    Texts games;  // files of the games, in the scan's order
};

class RomScanTest : public qxtest::FoldersTest {
protected:
    std::string roms() const { return data() + "/roms/test"; }
    void lay(const std::vector<File>& files) {
        // Made even for an empty list, so that the scan finds an empty folder and not a missing
        // one.
        std::filesystem::create_directories(roms());
        for (const File& file : files) {
            // back() needs at least one character, so a File's path must not be empty.
            if (file.path.back() == '/') {
                std::filesystem::create_directories(roms() + "/" + file.path);
            } else {
                qxtest::writeFile(roms() + "/" + file.path, file.content);
            }
        }
    }
    // A System for the folder that roms() names, here in its console form with sdmc:. The
    // emulator's path leads nowhere, so a test about installed has to set its own.
    System system(const Texts& extensions, bool flat = false) {
        System s;
        s.romFolder = "sdmc:/roms/test";
        s.emulator = app() + "/missing-emulator";
        s.extensions = extensions;
        s.flatScan = flat;
        return s;
    }
    // Keeps the scan's order, which many tests compare as well.
    static Texts files(const System& s) {
        Texts result;
        for (const Game& game : s.games) result.push_back(game.file);
        return result;
    }
};

TEST_F(RomScanTest, FolderTrees) {
    // A sheet hides the files it names only when its own extension is listed, and only in its own
    // folder: the m3u naming CD1/Game (Disc 1).cue hides the file of that name beside it, not the
    // one in CD1. Titles are compared in lower case, which puts _x before ab, as the underscore
    // comes before small letters but after capitals. Equal titles go by file with case: Zelda.sfc,
    // a/Zelda.nes, b/zelda.nes, since Z comes before a.
    const TreeCase cases[] = {
        {"cue sheet hides its track",
         {{"game.cue", "FILE \"game.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"}, {"game.bin", "x"}},
         {"cue", "bin"},
         false,
         {"game.cue"}},
        {"cue not listed, sheet not read",
         {{"game.cue", "FILE \"game.bin\" BINARY\n"}, {"game.bin", "x"}},
         {"bin"},
         false,
         {"game.bin"}},
        {"cue line without quotes takes the first word",
         {{"a.cue", "file  Track01.BIN binary\n"}, {"track01.bin", ""}, {"track02.bin", ""}},
         {"cue", "bin"},
         false,
         {"a.cue", "track02.bin"}},
        {"m3u hides only in its own folder",
         {{"Game.m3u", "#EXTM3U\nCD1/Game (Disc 1).cue\n\n"},
          {"Game (Disc 1).cue", ""},
          {"CD1/Game (Disc 1).cue", ""}},
         {"m3u", "cue"},
         false,
         {"Game.m3u", "CD1/Game (Disc 1).cue"}},
        {"m3u with a Windows path and quotes",
         {{"b.m3u", "\"sub\\Disc 2.chd\"\n"}, {"disc 2.chd", ""}, {"Disc 3.chd", ""}},
         {"m3u", "chd"},
         false,
         {"b.m3u", "Disc 3.chd"}},
        {"ccd hides img and sub of its stem in any case",
         {{"Game.CCD", ""}, {"game.img", ""}, {"GAME.sub", ""}, {"other.img", ""}},
         {"ccd", "img", "sub"},
         false,
         {"Game.CCD", "other.img"}},
        {"gdi with blanks, tabs and a quoted name",
         {{"disc.gdi",
           "3\n1 0 4 2352 track01.bin 0\n2\t600\t0\t2352\ttrack02.raw\t0\n"
           "3 45000 4 2352 \"track 03.bin\" 0\n"},
          {"track01.bin", ""},
          {"track02.raw", ""},
          {"track 03.bin", ""},
          {"track04.bin", ""}},
         {"gdi", "bin", "raw"},
         false,
         {"disc.gdi", "track04.bin"}},
        {"a listed folder is a game and is not entered",
         {{"Game.iso/", ""}, {"Game.iso/inner.iso", ""}},
         {"iso"},
         false,
         {"Game.iso"}},
        {"skipped folders",
         {{"_extras/a.nes", ""},
          {"#old/b.nes", ""},
          {".hidden/c.nes", ""},
          {"BIOS/d.nes", ""},
          {"Screenshots/e.nes", ""},
          {"downloaded_images/f.nes", ""},
          {"System Volume Information/g.nes", ""},
          {"kept/h.nes", ""},
          {".dot.nes", ""}},
         {"nes"},
         false,
         {"kept/h.nes"}},
        {"flat system", {{"top.nes", ""}, {"sub/deep.nes", ""}}, {"nes"}, true, {"top.nes"}},
        {"four levels deep and not five",
         {{"1/2/3/4/four.nes", ""}, {"1/2/3/4/5/five.nes", ""}},
         {"nes"},
         false,
         {"1/2/3/4/four.nes"}},
        {"order: titles without case, then files with case",
         {{"b/zelda.nes", ""},
          {"a/Zelda.nes", ""},
          {"Zelda.sfc", ""},
          {"abc.nes", ""},
          {"ab.nes", ""},
          {"Mario.nes", ""},
          {"_x.nes", ""}},
         {"nes", "sfc"},
         false,
         {"_x.nes", "ab.nes", "abc.nes", "Mario.nes", "Zelda.sfc", "a/Zelda.nes", "b/zelda.nes"}},
        {"extensions compared in lower case, unlisted and bare names ignored",
         {{"A.NES", ""}, {"b.txt", ""}, {"nes", ""}, {"c.", ""}},
         {"nes"},
         false,
         {"A.NES"}},
        {"control bytes skipped, quotes and other bytes kept",
         {{"tab\there.nes", ""},
          {"line\nbreak.nes", ""},
          {"cr\r.nes", ""},
          {"esc\x1b.nes", ""},
          {"bad\x01/inside.nes", ""},
          {"say \"hi\".nes", ""},
          {"it's.nes", ""},
          {"caf\xC3\xA9 \\ x.nes", ""}},
         {"nes"},
         false,
         {"caf\xC3\xA9 \\ x.nes", "it's.nes", "say \"hi\".nes"}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from the case before would turn up as games in this one.
        std::filesystem::remove_all(roms());
        lay(c.files);
        System s = system(c.extensions, c.flat);
        // The second argument is the system's place in the list. The scan copies it into each
        // game, and 7 can't be mistaken for a default of 0.
        library::scanSystem(s, 7);
        EXPECT_EQ(files(s), c.games);
        for (const Game& game : s.games) EXPECT_EQ(game.system, 7);
    }
}

TEST_F(RomScanTest, TitlesAndSelection) {
    lay({{"sub/Game (USA).v1.gba", ""}, {"b.gba", ""}});
    System s = system({"gba"});
    // Past the end on purpose. With two games found, the scan must pull the selection back to the
    // last one, 1.
    s.selected = 5;
    library::scanSystem(s, 0);
    ASSERT_EQ(s.games.size(), 2u);
    EXPECT_EQ(s.games[0].title, "b");
    // The title loses the folder and the last extension only, so the .v1 stays.
    EXPECT_EQ(s.games[1].title, "Game (USA).v1");
    EXPECT_EQ(s.selected, 1);

    std::filesystem::remove_all(roms());
    s.selected = 1;
    library::scanSystem(s, 0);
    EXPECT_TRUE(s.games.empty());
    // Without games the selection is 0, not the -1 that "last game" would give.
    EXPECT_EQ(s.selected, 0);
}

TEST_F(RomScanTest, BlanksAroundAFileNameReachNeitherTheTitleNorItsPlace) {
    lay({{"Beta.gba", ""}, {"  Gamma  .gba", ""}, {"Alpha .gba", ""}, {" Delta.gba", ""}});
    System s = system({"gba"});
    library::scanSystem(s, 0);
    std::vector<std::string> titles, files;
    for (const library::Game& game : s.games) {
        titles.push_back(game.title);
        files.push_back(game.file);
    }
    // The order shows that sorting uses the trimmed titles: a blank comes before any letter, so by
    // raw names Gamma and Delta would lead the list.
    ASSERT_EQ(titles, (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma"}));
    // The file keeps its name.
    EXPECT_EQ(files[3], "  Gamma  .gba");
    // Trimming a name made of blanks would leave an empty title, so it is kept as it is.
    EXPECT_EQ(library::titleOfFileName("   .gba"), "   ");
}

TEST_F(RomScanTest, LinksAreFollowedAndEachRealFolderIsWalkedOnce) {
    lay({{"real/a.nes", ""}, {"target.bin", ""}, {"other/b.nes", ""}});
    // The link's own name decides: linked.nes is a game although target.bin has no listed
    // extension.
    std::filesystem::create_symlink(roms() + "/target.bin", roms() + "/linked.nes");
    // A second way into the same real folder. Its game must appear once, under real/.
    std::filesystem::create_symlink(roms() + "/real", roms() + "/linked-folder");
    // A link to nothing is no game, whatever its extension.
    std::filesystem::create_symlink(roms() + "/gone.bin", roms() + "/dangling.nes");
    // Links may lead out of the ROM folder. The folder this one points to is made by the next
    // line.
    std::filesystem::create_symlink(data() + "/elsewhere", roms() + "/outside");
    qxtest::writeFile(data() + "/elsewhere/c.nes", "");
    // Links back up the tree: followed each time, they would repeat it down to the depth limit.
    std::filesystem::create_symlink(roms(), roms() + "/real/loop");
    // Relative targets count from the link's own folder, so this one leads back to the ROM folder.
    std::filesystem::create_symlink("..", roms() + "/other/up");
    std::filesystem::create_symlink(".", roms() + "/other/self");
    System s = system({"nes"});
    library::scanSystem(s, 0);
    Texts found = files(s);
    // Sorted here because this test is about which files are found, not about their order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Texts{"linked.nes", "other/b.nes", "outside/c.nes", "real/a.nes"}));
}

TEST_F(RomScanTest, DiscSheetAboveTheLimitIsNotRead) {
    std::string sheet = "FILE \"game.bin\" BINARY\n";
    // One byte above the limit. The padding is blanks, so the sheet stays readable and would hide
    // game.bin if its size didn't rule it out.
    sheet.resize(library::kDiscSheetLimit + 1, ' ');
    lay({{"game.cue", sheet},
         {"game.bin", ""},
         {"small.cue", "FILE \"small.bin\" BINARY\n"},
         {"small.bin", ""}});
    System s = system({"cue", "bin"});
    library::scanSystem(s, 0);
    // game.bin is listed because its sheet wasn't read, yet game.cue remains a game itself. The
    // small sheet still hides small.bin.
    EXPECT_EQ(files(s), (Texts{"game.bin", "game.cue", "small.cue"}));
}

TEST_F(RomScanTest, SheetsThatAreNoFilesAreSkippedWithoutBlocking) {
    lay({{"tracks.bin", ""}, {"real.cue", "FILE \"tracks.bin\" BINARY\n"}});
    // A FIFO without a writer blocks a plain open; a link to /dev/zero never reaches a line end.
    ASSERT_EQ(mkfifo((roms() + "/waiting.cue").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((roms() + "/waiting.gdi").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", roms() + "/endless.m3u");
    // Reaches the FIFO through a link, so looking at the type of the link itself wouldn't be
    // enough.
    std::filesystem::create_symlink(roms() + "/waiting.cue", roms() + "/linked.cue");
    System s = system({"cue", "gdi", "m3u", "bin"});
    // Run in a child with a limit, because a scan that blocks would otherwise hold up the whole
    // test program. The comparison is made inside as well, since a child's changes to s don't
    // reach the parent.
    EXPECT_TRUE(qxtest::finishesInChild(20, [&s] {
        library::scanSystem(s, 0);
        // Sheets that can't be read are still listed as games. tracks.bin is missing because
        // real.cue was read as usual among them.
        return files(s) ==
               Texts{"endless.m3u", "linked.cue", "real.cue", "waiting.cue", "waiting.gdi"};
    }));
}

TEST_F(RomScanTest, LongSheetLinesAreReadInPieces) {
    // The name starts a new 1023-byte piece, so it is read as a line of its own.
    const std::string line = std::string(1023, '#') + "piece.bin\n";
    lay({{"a.m3u", line}, {"piece.bin", ""}});
    System s = system({"m3u", "bin"});
    library::scanSystem(s, 0);
    // Read whole, the line would name no file in this folder and piece.bin would be listed beside
    // the playlist.
    EXPECT_EQ(files(s), Texts{"a.m3u"});
}

TEST_F(RomScanTest, InstalledFromEmulatorCoresAndAlternatives) {
    const std::string present = app() + "/emulator";
    qxtest::writeFile(present, "");
    // A core is looked up by its short name with _libretro.so added, so this file is the core
    // "fake".
    qxtest::writeFile(data() + "/emulators/retroarch/cores/fake_libretro.so", "");
    struct Case {
        const char* name;
        std::string emulator;
        std::string core;
        Texts alternatives;
        bool installed;
        std::string missingCore;  // the core the card names when only the core is missing
    };
    // core is a list split at semicolons; blanks around names and empty parts are ignored, and one
    // core that exists is enough. If none does, missingCore gets the first name, and it stays set
    // even when an alternative emulator makes the system installed. The path ../cores/fake would
    // lead to the existing file, but a name with a slash isn't accepted as a core.
    const Case cases[] = {
        {"missing emulator", app() + "/nothing", "", {}, false, ""},
        {"present emulator", present, "", {}, true, ""},
        {"present emulator in console form",
         "sdmc:/emulators/retroarch/cores/fake_libretro.so",
         "",
         {},
         true,
         ""},
        {"present emulator, its core installed", present, " ; nosuchcore ; fake ", {}, true, ""},
        {"present emulator, no core installed",
         present,
         " nosuchcore ;other",
         {},
         false,
         "nosuchcore"},
        {"a path is no core name", present, "../cores/fake", {}, false, "../cores/fake"},
        {"no core, but an alternative",
         present,
         "nosuchcore",
         {app() + "/none", present},
         true,
         "nosuchcore"},
        {"missing emulator, alternatives missing",
         app() + "/nothing",
         "",
         {app() + "/none"},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System s = system({"nes"});
        s.emulator = c.emulator;
        s.core = c.core;
        s.alternatives = c.alternatives;
        // installed and missingCore must be worked out even when there is nothing to scan.
        library::scanSystem(s, 0);  // the ROM folder does not exist
        EXPECT_EQ(s.installed, c.installed);
        EXPECT_EQ(s.missingCore, c.missingCore);
        EXPECT_TRUE(s.games.empty());
    }
}

TEST_F(RomScanTest, DebianCoreFolderIsSearchedLast) {
    const std::string present = app() + "/emulator";
    qxtest::writeFile(present, "");
    System s = system({"gba"});
    s.emulator = present;
    s.core = "mgba";
    library::scanSystem(s, 0);
    // The test's own folders hold no mgba core, so the result depends on the machine. The
    // expectation asks for the same file and holds with or without the Debian package.
    EXPECT_EQ(s.installed,
              qxtest::pathExists("/usr/lib/x86_64-linux-gnu/libretro/mgba_libretro.so"));
}

TEST_F(RomScanTest, BudgetOfEntriesAsTheFolderDeliversThem) {
    std::filesystem::create_directories(roms());
    // 100 more files than the scan may read, so it has to stop within the top folder.
    const int count = library::kScanEntryBudget + 100;
    for (int i = 0; i < count; ++i) {
        const std::string path = roms() + "/g" + std::to_string(i) + ".nes";
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    // Whenever the folder delivers it, the top folder spends the whole budget first, so this
    // folder yields nothing.
    qxtest::writeFile(roms() + "/zz/late.nes", "");

    std::set<std::string> expected;
    // Which files fall within the budget depends on the order in which the file system delivers
    // them. Reading the unchanged folder here in the same way gives that order, and with it the
    // exact set the scan should find.
    DIR* dir = opendir(roms().c_str());
    ASSERT_NE(dir, nullptr);
    for (int read = 0; read < library::kScanEntryBudget; ++read) {
        const dirent* entry = readdir(dir);
        ASSERT_NE(entry, nullptr);
        const std::string name = entry->d_name;
        // These three use up budget when they are delivered but are no games, which is why the
        // scan may find up to three files fewer than the budget.
        if (name != "." && name != ".." && name != "zz") expected.insert(name);
    }
    closedir(dir);

    // The log must be open before the scan for its message to reach the file read below.
    platform::openLog(data());
    System s = system({"nes"});
    library::scanSystem(s, 0);
    const Texts found = files(s);
    const std::set<std::string> unique(found.begin(), found.end());
    // Comparing sets would hide a game listed twice, so the sizes are compared first.
    EXPECT_EQ(found.size(), unique.size());
    EXPECT_EQ(unique, expected);
    EXPECT_GE(found.size(), static_cast<size_t>(library::kScanEntryBudget - 3));
    EXPECT_TRUE(s.scanCut);
    // One line says where the scan stopped, though the folder below was left unread as well.
    const std::string log = qxtest::readFile(data() + "/halvorn.log");
    // The number is written out, so a change to kScanEntryBudget needs a change here too.
    const std::string line =
        "scan of sdmc:/roms/test stopped at its 50000-entry budget in "
        "sdmc:/roms/test\n";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    // Searches on from behind the first message; a second one, for zz, would be found there.
    EXPECT_EQ(log.find("stopped at its", at + line.size()), std::string::npos) << log;
}

TEST_F(RomScanTest, LoadSystemsScansEverySystem) {
    qxtest::writeFile(data() + "/roms/nes/b.nes", "");
    qxtest::writeFile(data() + "/roms/nes/a.nes", "");
    qxtest::writeFile(data() + "/roms/gb/c.gb", "");
    qxtest::writeFile(app() + "/emu", "");
    // The fields of a line are name, ROM folder, emulator and extensions. The \r\n and the comment
    // line between the two systems must not disturb either of them.
    qxtest::writeFile(data() + "/config/quorvex/systems.ini", "NES | sdmc:/roms/nes | " + app() +
                                                                  "/emu | nes\r\n# comment\n"
                                                                  "GB | sdmc:/roms/gb | " +
                                                                  app() + "/none | gb\n");
    const std::vector<System> systems = library::loadSystems();
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_EQ(files(systems[0]), (Texts{"a.nes", "b.nes"}));
    EXPECT_TRUE(systems[0].installed);
    EXPECT_FALSE(systems[0].scanCut);
    EXPECT_EQ(files(systems[1]), Texts{"c.gb"});
    // The comment line takes no place in the list, so GB is system 1 and not 2.
    EXPECT_EQ(systems[1].games[0].system, 1);
    // A missing emulator doesn't keep the games from being listed.
    EXPECT_FALSE(systems[1].installed);
}

TEST_F(RomScanTest, LoadSystemsWithMoreSystemsThanScanThreadsKeepsEachSystemsOwnGames) {
    // Three rounds for each thread and one system over, so threads must take on further systems
    // and the work doesn't divide evenly.
    const int count = static_cast<int>(library::kScanThreads) * 3 + 1;
    std::string ini;
    for (int s = 0; s < count; ++s) {
        const std::string folder = "roms/s" + std::to_string(s);
        ini += "S" + std::to_string(s) + "|sdmc:/" + folder + "|/none|rom\n";
        // System s gets s + 1 games whose names begin with its own number. Results put into the
        // wrong system then show in the count as well as in the names.
        for (int g = 0; g <= s; ++g) {
            qxtest::writeFile(
                data() + "/" + folder + "/" + std::to_string(s) + "-" + std::to_string(g) + ".rom",
                "");
        }
    }
    qxtest::writeFile(data() + "/config/quorvex/systems.ini", ini);
    const std::vector<System> systems = library::loadSystems();
    ASSERT_EQ(systems.size(), static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        // The systems must come back in the file's order, whichever scan finishes first.
        ASSERT_EQ(systems[s].name, "S" + std::to_string(s));
        ASSERT_EQ(systems[s].games.size(), static_cast<size_t>(s + 1));
        for (const library::Game& game : systems[s].games) {
            EXPECT_EQ(game.system, s);
            // The part before the dash is the system the file was made for: 12-3.rom belongs to
            // system 12.
            EXPECT_EQ(game.file.substr(0, game.file.find('-')), std::to_string(s));
        }
    }
}

}  // namespace
