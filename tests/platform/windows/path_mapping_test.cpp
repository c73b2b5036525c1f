// Console paths on Windows: '\' forms for the Win32 calls, the cores folder's .exe programs,
// the data folder test that ignores letter case, and the Documents folder.
#include "platform/path_mapping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/data_folder.h"
#include "platform/file_shims.h"
#include "tests/support/test_folders.h"

namespace {

// Turns console-style paths into Windows paths, and runs the file calls built on them, against
// fixed strings or real temporary folders. The app folder and the data folder are state shared by
// the whole platform layer, so a test sets both through platformSetFoldersForTest before it maps
// anything and sets them back to empty strings afterwards. The fixture does this for the tests
// that only compare strings; the tests on real folders do it in their own body, once their
// temporary folder has a path. The choice of the data folder takes the app folder as an argument
// and needs no such setup.
class WindowsPaths : public ::testing::Test {
protected:
    // The app folder is given with '\' and the data folder with '/', so the expected strings show
    // which separators came from the setting and which the mapping added.
    void SetUp() override { platform::platformSetFoldersForTest("C:\\Games\\Quorvex", "D:/Data"); }
    void TearDown() override { platform::platformSetFoldersForTest("", ""); }
};

TEST_F(WindowsPaths, MappingAndNativeForms) {
    using platform::mapPath;
    using platform::nativePath;
    // "sdmc:" gives way to the data folder and the rest follows as written: "sdmc:/" keeps its
    // slash, and "sdmc:" alone gets none.
    EXPECT_EQ(mapPath("sdmc:/config/quorvex/systems.ini"), "D:/Data/config/quorvex/systems.ini");
    EXPECT_EQ(mapPath("sdmc:/"), "D:/Data/");
    EXPECT_EQ(mapPath("sdmc:"), "D:/Data");
    EXPECT_EQ(mapPath("C:\\Windows\\Fonts\\segoeui.ttf"), "C:\\Windows\\Fonts\\segoeui.ttf");
    // The prefix counts in lower case only, and only before a '/' or at the end of the path.
    // Otherwise the path comes back as given.
    EXPECT_EQ(mapPath("SDMC:/x"), "SDMC:/x");
    EXPECT_EQ(mapPath("sdmc:x"), "sdmc:x");
    EXPECT_EQ(mapPath(""), "");
    // The cores prefix goes to the app's cores folder before the data folder rule.
    EXPECT_EQ(mapPath("sdmc:/switch/quorvex/cores/quorvex-dolphin.nro"),
              "C:\\Games\\Quorvex/cores/quorvex-dolphin.exe");
    // The folder is replaced here too, but the ending becomes .exe only for a lower-case ".nro"
    // with a name before it.
    EXPECT_EQ(mapPath("sdmc:/switch/quorvex/cores/.nro"), "C:\\Games\\Quorvex/cores/.nro");
    EXPECT_EQ(mapPath("sdmc:/switch/quorvex/cores/a.NRO"), "C:\\Games\\Quorvex/cores/a.NRO");
    // nativePath gives the mapped path with '\' alone and without the trailing separator that
    // mapPath would keep.
    EXPECT_EQ(nativePath("sdmc:/roms/snes/"), "D:\\Data\\roms\\snes");
    EXPECT_EQ(nativePath("sdmc:/switch/quorvex/cores/a.nro"), "C:\\Games\\Quorvex\\cores\\a.exe");
    // A drive's root keeps one separator, because "C:" alone means the current folder of that
    // drive to Windows.
    EXPECT_EQ(nativePath("C:/"), "C:\\");
    EXPECT_EQ(nativePath("C:\\\\"), "C:\\");
}

// What the user is shown: '\' only, a trailing one kept (a folder to put files in), and a
// relative path too (a game's path below its system's folder).
TEST_F(WindowsPaths, ShownPathsAreWindowsPaths) {
    // The bytes \xC3\xA4 are one letter in UTF-8 and must come through unchanged while the '/'
    // after them is turned.
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"sdmc:/emulators/pellion/pellion.exe", "D:\\Data\\emulators\\pellion\\pellion.exe"},
        {"sdmc:/config/quorvex/dats/", "D:\\Data\\config\\quorvex\\dats\\"},
        {"sdmc:/switch/quorvex/cores/pellion-mgba.nro",
         "C:\\Games\\Quorvex\\cores\\pellion-mgba.exe"},
        {"D:\\Games\\GBA \xC3\xA4/Drive game.gba", "D:\\Games\\GBA \xC3\xA4\\Drive game.gba"},
        {"GBA/Drive game.gba", "GBA\\Drive game.gba"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::shownPath(c.path), c.shown) << c.path;
}

// The check also resolves what exists of the path, so it runs on real folders.
TEST(WindowsDataFolderCheck, InsideTheDataFolderIgnoresLetterCaseAndRefusesClimbing) {
    using platform::isInDataFolder;
    qxtest::TempFolder folder;
    const std::string root = folder.path() + "\\Data";
    qxtest::writeFile(root + "/roms/a.bin", "");
    // A neighbour whose name begins with the data folder's own: comparing the leading characters
    // alone would take it for a path inside.
    qxtest::writeFile(folder.path() + "/DataOther/x", "");
    platform::platformSetFoldersForTest(folder.path() + "\\app", root);
    std::string upper = root;
    // toupper is defined only for values of an unsigned char (and EOF), so a negative char has to
    // be cast first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(isInDataFolder(root + "\\roms\\a.bin"));
    EXPECT_TRUE(isInDataFolder(upper + "\\ROMS"));
    EXPECT_TRUE(isInDataFolder(root + "\\roms\\missing\\b.bin"));
    // mapPath's own form joins with '/'.
    EXPECT_TRUE(isInDataFolder(platform::mapPath("sdmc:/roms/a.bin")));
    EXPECT_TRUE(isInDataFolder(root + "/roms"));
    EXPECT_FALSE(isInDataFolder(folder.path() + "/DataOther/x"));
    // The data folder doesn't count as inside itself, with or without a separator at the end.
    EXPECT_FALSE(isInDataFolder(root));
    EXPECT_FALSE(isInDataFolder(root + "\\"));
    EXPECT_FALSE(isInDataFolder(folder.path() + "\\DataOther\\x"));
    // Two steps up from "roms" leave "Data", so this names a neighbour of the data folder although
    // its text begins with the root.
    EXPECT_FALSE(isInDataFolder(root + "\\roms\\..\\..\\x"));
    EXPECT_FALSE(isInDataFolder(root + "/../x"));
    platform::platformSetFoldersForTest("", "");
}

TEST(WindowsDataFolder, PortableModeOrQuorvexInTheDocumentsFolder) {
    qxtest::TempFolder root;
    const std::string app = root.path() + "\\app";
    platform::DataFolderLookups lookups = platform::systemLookups();
    const std::string documents = lookups.accountHome();
    // This must stop the test: "\Documents" is 10 characters, and on an empty string size() - 10
    // would wrap around and make substr throw.
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(documents.substr(documents.size() - 10), "\\Documents") << documents;

    qxtest::writeFile(app + "/other.txt", "");
    platform::DataFolderChoice choice = platform::chooseDataFolder(app, lookups);
    EXPECT_FALSE(choice.portable);
    EXPECT_EQ(choice.folder, documents + "\\Quorvex");

    // portable.txt as a folder counts as well as a file.
    qxtest::writeFile(app + "/portable.txt/keep", "");
    choice = platform::chooseDataFolder(app, lookups);
    EXPECT_TRUE(choice.portable);
    EXPECT_EQ(choice.folder, app);
}

TEST(WindowsFileShims, RenameReplacesTheTargetAndStatReportsSizes) {
    qxtest::TempFolder root;
    platform::platformSetFoldersForTest(root.path(), root.path());
    qxtest::writeFile(root.path() + "/new.txt", "new contents");
    qxtest::writeFile(root.path() + "/old.txt", "old");
    EXPECT_EQ(platform::renamePath("sdmc:/new.txt", "sdmc:/old.txt"), 0);
    EXPECT_EQ(qxtest::readFile(root.path() + "/old.txt"), "new contents");
    EXPECT_FALSE(qxtest::pathExists(root.path() + "/new.txt"));
    platform::FileStat status;
    ASSERT_EQ(platform::statPath("sdmc:/old.txt", &status), 0);
    EXPECT_TRUE(status.isFile);
    // "new contents" is 12 bytes and the replaced file held 3, so the size also tells which of the
    // two is there.
    EXPECT_EQ(status.size, 12);
    EXPECT_EQ(platform::makeDir("sdmc:/made", 0755), 0);
    // Making a folder that exists is reported as a failure, and the folder stays usable, as the
    // next check shows.
    EXPECT_EQ(platform::makeDir("sdmc:/made", 0755), -1);
    ASSERT_EQ(platform::statPath("sdmc:/made", &status), 0);
    EXPECT_TRUE(status.isDir);
    platform::platformSetFoldersForTest("", "");
}

}  // namespace
