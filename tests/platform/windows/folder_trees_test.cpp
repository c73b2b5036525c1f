// Folder trees on Windows: '\' paths with missing parents, copies that keep or replace, the
// ".qxold" clean-up, and the Recycle Bin through the shell.
#include "platform/folder_trees.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/path_mapping.h"
#include "platform/trash.h"
#include "tests/support/test_folders.h"

namespace {

std::string backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST(WindowsFolderTrees, MakeCopyAndDelete) {
    qxtest::TempFolder root;
    const std::string base = backslashed(root.path());
    EXPECT_TRUE(platform::makeFolderPath(base + "\\a\\b\\c", 0755));
    EXPECT_TRUE(std::filesystem::is_directory(base + "\\a\\b\\c"));
    EXPECT_TRUE(platform::makeFolderPath(base + "\\a\\b\\c", 0755));

    qxtest::writeFile(base + "\\src\\one.txt", "one");
    qxtest::writeFile(base + "\\src\\sub\\two.txt", "two");
    qxtest::writeFile(base + "\\dst\\one.txt", "kept");
    platform::copyTreeKeep(base + "\\src", base + "\\dst");
    EXPECT_EQ(qxtest::readFile(base + "\\dst\\one.txt"), "kept");
    EXPECT_EQ(qxtest::readFile(base + "\\dst\\sub\\two.txt"), "two");
    EXPECT_TRUE(platform::copyTreeReplace(base + "\\src", base + "\\dst"));
    EXPECT_EQ(qxtest::readFile(base + "\\dst\\one.txt"), "one");
    EXPECT_FALSE(qxtest::pathExists(base + "\\dst\\one.txt.qxtmp"));

    qxtest::writeFile(base + "\\app\\Quorvex.exe.qxold", "old");
    qxtest::writeFile(base + "\\app\\data\\x.dll.qxold", "old");
    qxtest::writeFile(base + "\\app\\keep.qxold.txt", "keep");
    platform::removeOldFiles(base + "\\app", 0);
    EXPECT_FALSE(qxtest::pathExists(base + "\\app\\Quorvex.exe.qxold"));
    EXPECT_FALSE(qxtest::pathExists(base + "\\app\\data\\x.dll.qxold"));
    EXPECT_TRUE(qxtest::pathExists(base + "\\app\\keep.qxold.txt"));

    EXPECT_TRUE(platform::deleteTree(base + "\\dst"));
    EXPECT_FALSE(qxtest::pathExists(base + "\\dst"));
    EXPECT_FALSE(platform::deleteTree(base + "\\dst"));
}

TEST(WindowsFolderTrees, AFileInUseIsMovedAsideForTheUpdate) {
    qxtest::TempFolder root;
    const std::string program = backslashed(root.path()) + "\\Quorvex.exe";
    qxtest::writeFile(program, "old program");
    platform::moveAsideForUpdate(program);
    EXPECT_FALSE(qxtest::pathExists(program));
    EXPECT_EQ(qxtest::readFile(program + ".qxold"), "old program");
}

// Wine keeps its Recycle Bin in the freedesktop Trash of XDG_DATA_HOME, which the test run
// points into its own folder.
TEST(WindowsRecycleBin, ItemsInsideTheDataFolderGoThereAndNothingOutside) {
    qxtest::TempFolder root;
    const std::string data = backslashed(root.path()) + "\\data";
    platform::platformSetFoldersForTest(backslashed(root.path()), data);
    const std::string name = "recycled-" + std::to_string(GetCurrentProcessId()) + ".bin";
    qxtest::writeFile(data + "\\roms\\" + name, "game");
    qxtest::writeFile(data + "\\roms\\folder\\inner.bin", "inner");
    EXPECT_TRUE(platform::recycleInData("sdmc:/roms/" + name));
    EXPECT_FALSE(qxtest::pathExists(data + "\\roms\\" + name));
    EXPECT_TRUE(platform::recycleInData("sdmc:/roms/folder"));
    EXPECT_FALSE(qxtest::pathExists(data + "\\roms\\folder"));
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
        const std::string trash = std::string("Z:") + xdg + "/Trash/files/" + name;
        EXPECT_EQ(qxtest::readFile(trash), "game") << trash;
    }
    // Missing items, the data folder itself and paths that climb out are refused.
    EXPECT_FALSE(platform::recycleInData("sdmc:/roms/missing.bin"));
    EXPECT_FALSE(platform::recycleInData("sdmc:"));
    qxtest::writeFile(backslashed(root.path()) + "\\outside.bin", "x");
    EXPECT_FALSE(platform::recycleInData("sdmc:/../outside.bin"));
    EXPECT_TRUE(qxtest::pathExists(backslashed(root.path()) + "\\outside.bin"));
    EXPECT_FALSE(platform::recyclePath("C:\\"));
    EXPECT_FALSE(platform::recyclePath("relative\\path"));
    platform::platformSetFoldersForTest("", "");
}

// Wine's test prefix keeps a removable drive and a network share (setup/windows/wine.sh), each
// a folder of the build machine. The shell would delete from them for good: the delete is
// refused and the item stays.
TEST(WindowsRecycleBin, DrivesWithoutARecycleBinAreRefusedAndTheItemStays) {
    struct Drive {
        const char* variable;
        UINT type;
    };
    for (const Drive& drive : {Drive{"QX_WINE_REMOVABLE_DRIVE", DRIVE_REMOVABLE},
                               Drive{"QX_WINE_NETWORK_DRIVE", DRIVE_REMOTE}}) {
        SCOPED_TRACE(drive.variable);
        const char* letter = std::getenv(drive.variable);
        ASSERT_NE(letter, nullptr) << "the Wine prefix of setup/windows/wine.sh names the drive";
        const std::string root = std::string(letter) + "\\";
        ASSERT_EQ(GetDriveTypeW(std::wstring(root.begin(), root.end()).c_str()), drive.type)
            << root;

        const std::string base = root + "recycle-" + std::to_string(GetCurrentProcessId());
        const std::string data = base + "\\data";
        platform::platformSetFoldersForTest(base, data);
        qxtest::writeFile(data + "\\roms\\game.gba", "game");
        qxtest::writeFile(data + "\\roms\\folder\\disc.bin", "disc");
        EXPECT_FALSE(platform::recycleInData("sdmc:/roms/game.gba"));
        EXPECT_FALSE(platform::recycleInData("sdmc:/roms/folder"));
        EXPECT_FALSE(platform::moveToTrash(data + "\\roms\\game.gba"));
        EXPECT_EQ(qxtest::readFile(data + "\\roms\\game.gba"), "game");
        EXPECT_EQ(qxtest::readFile(data + "\\roms\\folder\\disc.bin"), "disc");
        platform::platformSetFoldersForTest("", "");
        std::filesystem::remove_all(base);
    }
}

// F: of Wine's test prefix is a fixed drive of its own (setup/windows/wine.sh): its Recycle Bin
// is turned off there as a user does in the drive's properties, for its volume. The shell would
// then delete for good: the delete is refused and the item stays. Turned on again, the same item
// goes to the Recycle Bin.
TEST(WindowsRecycleBin, AFixedDriveWhoseRecycleBinIsTurnedOffIsRefused) {
    const char* letter = std::getenv("QX_WINE_FIXED_DRIVE");
    ASSERT_NE(letter, nullptr) << "the Wine prefix of setup/windows/wine.sh names the drive";
    const std::string root = std::string(letter) + "\\";
    const std::wstring wideRoot(root.begin(), root.end());
    ASSERT_EQ(GetDriveTypeW(wideRoot.c_str()), static_cast<UINT>(DRIVE_FIXED)) << root;
    wchar_t volume[64] = {};
    ASSERT_TRUE(GetVolumeNameForVolumeMountPointW(wideRoot.c_str(), volume, 64)) << root;
    const std::wstring volumeName = volume;
    const size_t open = volumeName.find(L'{');
    ASSERT_NE(open, std::wstring::npos);
    const std::wstring key =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume\\" +
        volumeName.substr(open, volumeName.find(L'}') - open + 1);
    HKEY bin = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &bin, nullptr),
              ERROR_SUCCESS);
    const auto setNukeOnDelete = [bin](DWORD value) {
        return RegSetValueExW(bin, L"NukeOnDelete", 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&value), sizeof value);
    };

    const std::string base = root + "recycle-" + std::to_string(GetCurrentProcessId());
    const std::string data = base + "\\data";
    const std::string name = "turned-off-" + std::to_string(GetCurrentProcessId()) + ".gba";
    platform::platformSetFoldersForTest(base, data);
    qxtest::writeFile(data + "\\roms\\" + name, "game");
    ASSERT_EQ(setNukeOnDelete(1), ERROR_SUCCESS);
    EXPECT_FALSE(platform::recycleInData("sdmc:/roms/" + name));
    EXPECT_FALSE(platform::moveToTrash(data + "\\roms\\" + name));
    EXPECT_EQ(qxtest::readFile(data + "\\roms\\" + name), "game");

    ASSERT_EQ(setNukeOnDelete(0), ERROR_SUCCESS);
    EXPECT_TRUE(platform::recycleInData("sdmc:/roms/" + name));
    EXPECT_FALSE(qxtest::pathExists(data + "\\roms\\" + name));
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
        const std::string trash = std::string("Z:") + xdg + "/Trash/files/" + name;
        EXPECT_EQ(qxtest::readFile(trash), "game") << trash;
    }
    RegDeleteValueW(bin, L"NukeOnDelete");
    RegCloseKey(bin);
    platform::platformSetFoldersForTest("", "");
    std::filesystem::remove_all(base);
}

}  // namespace
