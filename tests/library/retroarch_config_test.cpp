#include "library/retroarch_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "library/systems_file.h"

#include "platform/path_mapping.h"
#include "tests/support/test_folders.h"

namespace {

using RetroArchConfigTest = qxtest::FoldersTest;

TEST_F(RetroArchConfigTest, IsWrittenOnceWithTheDataFoldersRealPaths) {
    library::seedRetroArchConfig();
    const std::string file = data() + "/retroarch/quorvex.cfg";
    const std::string saves = platform::nativePath("sdmc:/retroarch/saves");
    const std::string states = platform::nativePath("sdmc:/retroarch/states");
    const std::string seeded = qxtest::readFile(file);
    EXPECT_NE(seeded.find("\nsavefile_directory = \"" + saves + "\"\n"), std::string::npos)
        << seeded;
    EXPECT_NE(seeded.find("\nsavestate_directory = \"" + states + "\"\n"), std::string::npos)
        << seeded;
    EXPECT_NE(seeded.find("\nsavefiles_in_content_dir = \"false\"\n"), std::string::npos);
    EXPECT_NE(seeded.find("\nsavestates_in_content_dir = \"false\"\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(saves));
    EXPECT_TRUE(std::filesystem::is_directory(states));
    EXPECT_FALSE(qxtest::pathExists(file + ".tmp"));

    // The user's own edits stay.
    qxtest::writeFile(file, "savefile_directory = \"/elsewhere\"\n");
    library::seedRetroArchConfig();
    EXPECT_EQ(qxtest::readFile(file), "savefile_directory = \"/elsewhere\"\n");
}

// What the Store's RetroArch kept beside its program moves into the data folder's RetroArch
// folders once the shipped list hands it the settings file, and only once; a name that is taken
// there keeps its file where it is.
TEST_F(RetroArchConfigTest, SavesBesideTheStoresRetroArchMoveIntoTheDataFolderOnce) {
    const std::string shipped =
        qxtest::readFile(std::string(QX_SOURCE_DIR) + "/data/windows/config/quorvex/systems.ini");
    const std::string beside = data() + "/emulators/retroarch";
    const std::map<std::string, std::string> files = {
        {"saves/zz_001.srm", "save"},
        {"saves/Gambatte/zz_002.srm", "core's save"},
        {"states/zz_001.state", "state"},
        {"saves/taken.srm", "beside"},
    };
    for (const auto& [path, bytes] : files) qxtest::writeFile(beside + "/" + path, bytes);
    qxtest::writeFile(data() + "/retroarch/saves/taken.srm", "the data folder's");
    library::seedRetroArchConfig();
    const auto systemsOf = [this](const std::string& text) {
        qxtest::writeFile(data() + "/config/quorvex/systems.ini", text);
        return library::readSystems();
    };

    // A line that starts it without the settings: it keeps using its own folders.
    std::string unedited = shipped;
    const std::string option = " --appendconfig=sdmc:/retroarch/quorvex.cfg";
    unedited.erase(unedited.find(option), option.size());
    library::moveStoreRetroArchSaves(systemsOf(unedited));
    EXPECT_EQ(qxtest::filesBelow(beside), files);
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/retroarch-saves-moved.txt"));

    library::moveStoreRetroArchSaves(systemsOf(shipped));
    EXPECT_EQ(qxtest::filesBelow(beside),
              (std::map<std::string, std::string>{{"saves/taken.srm", "beside"}}));
    EXPECT_EQ(qxtest::filesBelow(data() + "/retroarch/saves"),
              (std::map<std::string, std::string>{{"zz_001.srm", "save"},
                                                  {"Gambatte/zz_002.srm", "core's save"},
                                                  {"taken.srm", "the data folder's"}}));
    EXPECT_EQ(qxtest::readFile(data() + "/retroarch/states/zz_001.state"), "state");

    // Once: what a RetroArch started by hand puts there later stays.
    qxtest::writeFile(beside + "/saves/later.srm", "later");
    library::moveStoreRetroArchSaves(systemsOf(shipped));
    EXPECT_EQ(qxtest::readFile(beside + "/saves/later.srm"), "later");
    EXPECT_FALSE(qxtest::pathExists(data() + "/retroarch/saves/later.srm"));
}

TEST(RetroArchConfig, APathThatCantBeAQuotedValueGivesNoText) {
    EXPECT_EQ(library::retroArchConfigText("/a\"b/saves", "/a/states"), "");
    EXPECT_EQ(library::retroArchConfigText("/a/saves", "/a\nb/states"), "");
    EXPECT_NE(library::retroArchConfigText("/a b/saves", "/a b/states"), "");
}

}  // namespace
