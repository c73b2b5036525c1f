/*
 * Checks that renamePathNoReplace moves a file only to an unused name and otherwise leaves both
 * sides as they were.
 */
#include "platform/no_replace_rename.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/test_folders.h"

namespace {

using qxtest::readFile;
using qxtest::writeFile;

class NoReplaceRenameTest : public qxtest::FoldersTest {};

TEST_F(NoReplaceRenameTest, RenamesOnlyOntoAFreeName) {
    writeFile(data() + "/a", "a");
    writeFile(data() + "/b", "b");
    EXPECT_EQ(platform::renamePathNoReplace("sdmc:/a", "sdmc:/b"), -1);
    // Read right after the call, before another library call can change errno.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(data() + "/a"), "a");
    EXPECT_EQ(readFile(data() + "/b"), "b");

    // A dangling link still holds the name.
    std::filesystem::create_symlink(data() + "/nowhere", data() + "/link");
    // A check that follows links would find no target here and take the name for free.
    EXPECT_EQ(platform::renamePathNoReplace("sdmc:/a", "sdmc:/link"), -1);
    EXPECT_TRUE(std::filesystem::is_symlink(data() + "/link"));

    EXPECT_EQ(platform::renamePathNoReplace("sdmc:/a", "sdmc:/c"), 0);
    EXPECT_EQ(readFile(data() + "/c"), "a");
    EXPECT_FALSE(qxtest::pathExists(data() + "/a"));
    // A missing source must fail without leaving anything under the new name.
    EXPECT_EQ(platform::renamePathNoReplace("sdmc:/missing", "sdmc:/d"), -1);
    EXPECT_FALSE(qxtest::pathExists(data() + "/d"));
}

}  // namespace
