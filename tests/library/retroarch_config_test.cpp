#include "library/retroarch_config.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST(RetroArchConfig, APathThatCantBeAQuotedValueGivesNoText) {
    EXPECT_EQ(library::retroArchConfigText("/a\"b/saves", "/a/states"), "");
    EXPECT_EQ(library::retroArchConfigText("/a/saves", "/a\nb/states"), "");
    EXPECT_NE(library::retroArchConfigText("/a b/saves", "/a b/states"), "");
}

}  // namespace
