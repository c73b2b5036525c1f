// Folder trees on Windows: '\' paths with missing parents, copies that keep or replace, the
// ".qxold" clean-up, and the Recycle Bin through the shell.
#include "platform/folder_trees.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
        // Told before any move is tried: the drive keeps none.
        EXPECT_FALSE(platform::dataDriveHasTrash("sdmc:/roms/game.gba"));
        EXPECT_FALSE(platform::driveHasTrash(data + "\\roms\\folder"));
        EXPECT_FALSE(platform::recycleInData("sdmc:/roms/game.gba"));
        EXPECT_FALSE(platform::recycleInData("sdmc:/roms/folder"));
        EXPECT_FALSE(platform::moveToTrash(data + "\\roms\\game.gba"));
        EXPECT_EQ(qxtest::readFile(data + "\\roms\\game.gba"), "game");
        EXPECT_EQ(qxtest::readFile(data + "\\roms\\folder\\disc.bin"), "disc");
        platform::platformSetFoldersForTest("", "");
        std::filesystem::remove_all(base);
    }
}

// The BitBucket key of the volume that a drive's root ("F:\") leads to, where the user's
// settings for that drive's Recycle Bin lie (`key` null when it can't be opened). The tests of
// this drive run as processes of one Wine prefix at once: a named mutex holds the key for one
// test at a time, and the values set are removed at the end.
struct VolumeBin {
    HANDLE turn = CreateMutexW(nullptr, FALSE, L"Local\\QuorvexTestVolumeBin");
    HKEY key = nullptr;

    explicit VolumeBin(const std::string& root) {
        // A safety net only: the other test holds the key for well under a second.
        WaitForSingleObject(turn, 120000);
        const std::wstring wideRoot(root.begin(), root.end());
        wchar_t volume[64] = {};
        if (!GetVolumeNameForVolumeMountPointW(wideRoot.c_str(), volume, 64)) return;
        const std::wstring volumeName = volume;
        const size_t open = volumeName.find(L'{');
        if (open == std::wstring::npos) return;
        const std::wstring path =
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume\\" +
            volumeName.substr(open, volumeName.find(L'}') - open + 1);
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            key = nullptr;
        }
    }
    ~VolumeBin() {
        if (key != nullptr) {
            RegDeleteValueW(key, L"NukeOnDelete");
            RegDeleteValueW(key, L"MaxCapacity");
            RegCloseKey(key);
        }
        ReleaseMutex(turn);
        CloseHandle(turn);
    }
    VolumeBin(const VolumeBin&) = delete;
    VolumeBin& operator=(const VolumeBin&) = delete;

    LSTATUS set(const wchar_t* name, DWORD value) const {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value);
    }
};

// The root of the fixed drive F: of Wine's test prefix (setup/windows/wine.sh), a volume of its
// own, or "" when the prefix has none.
std::string fixedDriveRoot() {
    const char* letter = std::getenv("QX_WINE_FIXED_DRIVE");
    if (letter == nullptr) return "";
    const std::string root = std::string(letter) + "\\";
    const std::wstring wideRoot(root.begin(), root.end());
    return GetDriveTypeW(wideRoot.c_str()) == DRIVE_FIXED ? root : "";
}

// F: of Wine's test prefix is a fixed drive of its own: its Recycle Bin is turned off there as a
// user does in the drive's properties, for its volume. The shell would then delete for good: the
// delete is refused and the item stays. Turned on again, the same item goes to the Recycle Bin.
TEST(WindowsRecycleBin, AFixedDriveWhoseRecycleBinIsTurnedOffIsRefused) {
    const std::string root = fixedDriveRoot();
    ASSERT_FALSE(root.empty()) << "the Wine prefix of setup/windows/wine.sh names a fixed drive";
    const VolumeBin bin(root);
    ASSERT_NE(bin.key, nullptr) << root;

    const std::string base = root + "recycle-" + std::to_string(GetCurrentProcessId());
    const std::string data = base + "\\data";
    const std::string name = "turned-off-" + std::to_string(GetCurrentProcessId()) + ".gba";
    platform::platformSetFoldersForTest(base, data);
    qxtest::writeFile(data + "\\roms\\" + name, "game");
    ASSERT_EQ(bin.set(L"NukeOnDelete", 1), ERROR_SUCCESS);
    EXPECT_FALSE(platform::dataDriveHasTrash("sdmc:/roms/" + name));
    EXPECT_FALSE(platform::recycleInData("sdmc:/roms/" + name));
    EXPECT_FALSE(platform::moveToTrash(data + "\\roms\\" + name));
    EXPECT_EQ(qxtest::readFile(data + "\\roms\\" + name), "game");

    ASSERT_EQ(bin.set(L"NukeOnDelete", 0), ERROR_SUCCESS);
    EXPECT_TRUE(platform::dataDriveHasTrash("sdmc:/roms/" + name));
    EXPECT_TRUE(platform::recycleInData("sdmc:/roms/" + name));
    EXPECT_FALSE(qxtest::pathExists(data + "\\roms\\" + name));
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
        const std::string trash = std::string("Z:") + xdg + "/Trash/files/" + name;
        EXPECT_EQ(qxtest::readFile(trash), "game") << trash;
    }
    platform::platformSetFoldersForTest("", "");
    std::filesystem::remove_all(base);
}

// The same drive's Recycle Bin limited to 1 MB, as a user sets it in the drive's properties.
// The shell would delete a larger item for good: a 2 MB game, a file or a folder whose files add
// up to 2 MB, is refused and stays; a small one goes to the Recycle Bin.
TEST(WindowsRecycleBin, AnItemLargerThanTheRecycleBinLimitIsRefused) {
    const std::string root = fixedDriveRoot();
    ASSERT_FALSE(root.empty()) << "the Wine prefix of setup/windows/wine.sh names a fixed drive";
    const VolumeBin bin(root);
    ASSERT_NE(bin.key, nullptr) << root;
    ASSERT_EQ(bin.set(L"MaxCapacity", 1), ERROR_SUCCESS);

    const std::string base = root + "limit-" + std::to_string(GetCurrentProcessId());
    const std::string data = base + "\\data";
    platform::platformSetFoldersForTest(base, data);
    const std::string megabyte(1024 * 1024, 'g');
    struct Case {
        const char* item;
        std::vector<std::pair<const char*, std::string>> files;
        bool recycled;
    };
    const Case cases[] = {
        {"large.gba", {{"", megabyte + megabyte}}, false},
        {"large-disc", {{"\\one.bin", megabyte}, {"\\tracks\\two.bin", megabyte}}, false},
        {"small.gba", {{"", "game"}}, true},
        {"small-disc", {{"\\one.bin", "one"}, {"\\tracks\\two.bin", "two"}}, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.item);
        const std::string path = data + "\\roms\\" + item.item;
        for (const auto& [file, content] : item.files) qxtest::writeFile(path + file, content);
        EXPECT_EQ(platform::recycleInData(std::string("sdmc:/roms/") + item.item), item.recycled);
        EXPECT_EQ(qxtest::pathExists(path), !item.recycled);
        if (!item.recycled) {
            for (const auto& [file, content] : item.files) {
                EXPECT_EQ(qxtest::readFile(path + file).size(), content.size());
            }
        }
    }
    platform::platformSetFoldersForTest("", "");
    std::filesystem::remove_all(base);
}

}  // namespace
