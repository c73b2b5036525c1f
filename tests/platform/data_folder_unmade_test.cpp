// A data folder that can't be made because a step of its path is in the way is told by that
// step's real cause, not by the "File exists" that making it again would give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/data_folder_reach.h"
#include "platform/path_mapping.h"
#include "tests/support/test_folders.h"

namespace {

class DataFolderUnmade : public ::testing::Test {
protected:
    // A data folder that is made again leaves no cause behind for the tests that follow.
    void TearDown() override {
        platform::platformSetFoldersForTest(home() + "/app", home() + "/made");
        platform::makeDataFolder();
        platform::platformSetFoldersForTest("", "");
    }
    // makeDataFolder on <home>/Documents/Quorvex; the words that say why it couldn't be made.
    std::string madeText() {
        platform::platformSetFoldersForTest(home() + "/app", documents() + "/Quorvex");
        EXPECT_FALSE(platform::makeDataFolder());
        return platform::dataFolderMakeText();
    }
    std::string home() const { return root_.path(); }
    std::string documents() const { return home() + "/Documents"; }
    std::string shown(const std::string& path) const {
        return platform::withFolderSeparators(path);
    }

    qxtest::TempFolder root_;
};

TEST_F(DataFolderUnmade, DocumentsAsALinkToAFolderThatIsntThereSaysSo) {
    const std::string gone = home() + "/unplugged/Documents";
    std::error_code error;
    std::filesystem::create_directory_symlink(gone, documents(), error);
    if (error) GTEST_SKIP() << "no link can be made here: " << error.message();
    EXPECT_EQ(madeText(), "The data folder can't be made: " + shown(documents() + "/Quorvex") +
                              " (" + shown(documents()) +
                              " is a link to a folder that isn't there)");
    // Nothing was made where the link leads.
    EXPECT_FALSE(qxtest::pathExists(home() + "/unplugged"));
}

TEST_F(DataFolderUnmade, AFileWhereDocumentsMustBeSaysSo) {
    qxtest::writeFile(documents(), "not a folder\n");
    EXPECT_EQ(madeText(), "The data folder can't be made: " + shown(documents() + "/Quorvex") +
                              " (a file stands where a folder must be)");
}

}  // namespace
