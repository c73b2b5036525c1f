/*
 * Checks the translation of "sdmc:" paths into Linux paths, and the test for lying inside the data
 * folder. The mapping tests set made-up app and data folders and set them back to empty at the
 * end, because the setting is shared by the whole process. The data folder test creates real
 * folders.
 */
#include "platform/path_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>

#include "tests/support/test_folders.h"

namespace {

using platform::isInDataFolder;
using platform::mapPath;
using platform::nativePath;

TEST(PathMapping, MapsConsolePathsByTheFirstRuleThatApplies) {
    platform::platformSetFoldersForTest("/opt/qx", "/home/u/Documents/Quorvex");
    // The cores prefix goes before the general one: cores/pellion.nro lands in the app folder and
    // loses its suffix. Only a lower-case .nro at the very end, with a name before it, is dropped.
    // Text that is neither "sdmc:" alone nor starts with "sdmc:/" comes back unchanged.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"sdmc:/", "/home/u/Documents/Quorvex/"},
        {"sdmc:", "/home/u/Documents/Quorvex"},
        {"sdmc:/config/quorvex/systems.ini",
         "/home/u/Documents/Quorvex/config/quorvex/systems.ini"},
        {"sdmcx", "sdmcx"},
        {"sdmc:x", "sdmc:x"},
        {"SDMC:/a", "SDMC:/a"},
        {"", ""},
        {"/usr/share/fonts/x.ttf", "/usr/share/fonts/x.ttf"},
        {"sdmc:/switch/quorvex/cores/pellion.nro", "/opt/qx/cores/pellion"},
        {"sdmc:/switch/quorvex/cores/.nro", "/opt/qx/cores/.nro"},
        {"sdmc:/switch/quorvex/cores/X.NRO", "/opt/qx/cores/X.NRO"},
        {"sdmc:/switch/quorvex/cores/a.nro.bak", "/opt/qx/cores/a.nro.bak"},
        {"sdmc:/switch/quorvex/cores/", "/opt/qx/cores/"},
    };
    for (const auto& c : cases) EXPECT_EQ(mapPath(c.in), c.out) << c.in;
    EXPECT_EQ(platform::mapCorePath("sdmc:/switch/quorvex/cores/a.nro"), "/opt/qx/cores/a");
    platform::platformSetFoldersForTest("", "");
}

TEST(PathMapping, NativePathDropsTrailingSeparatorsButKeepsTheRoot) {
    platform::platformSetFoldersForTest("/opt/qx", "/data");
    EXPECT_EQ(nativePath("sdmc:/roms/"), "/data/roms");
    EXPECT_EQ(nativePath("sdmc:/roms//"), "/data/roms");
    EXPECT_EQ(nativePath("/"), "/");
    EXPECT_EQ(nativePath("a\\b"), "a\\b");  // a backslash is a plain byte here
    platform::platformSetFoldersForTest("", "");
}

class DataFolderTest : public qxtest::FoldersTest {};

TEST_F(DataFolderTest, IsInDataFolderOnlyStrictlyInsideAndExactCase) {
    const std::string root = data();
    std::filesystem::create_directories(root + "/emulators/x");
    // A sibling whose name merely begins with the data folder's name; a plain prefix comparison
    // would take it as inside.
    std::filesystem::create_directories(root + "X/y");
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {root, false},
        {root + "/", false},
        {root + "X/y", false},
        {root + "/emulators/x", true},
        {root + "/not/yet/there", true},
        {root + "/emulators/../emulators", false},
        {"/tmp", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInDataFolder(c.path), c.inside) << c.path;

    // Another case of the same name is another folder on this file system.
    std::string upper = root;
    // Swaps the last four characters only, so the data folder's name has to end in "data" for this
    // to be a change of case.
    upper.replace(upper.size() - 4, 4, "DATA");
    std::filesystem::create_directories(upper + "/x");
    EXPECT_FALSE(isInDataFolder(upper + "/x"));
}

}  // namespace
