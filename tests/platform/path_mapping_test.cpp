// isInDataFolder on both systems: only a ".." step climbs, dots inside a name don't; a path
// through a symbolic link that leads out of the data folder is refused, whether its tail exists
// or not; a link that stays inside is taken. The links are made by the machine's own ln, under
// Wine on the machine underneath.
#include "platform/path_mapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using platform::isInDataFolder;

class DataFolderLinks : public qxtest::FoldersTest {
protected:
    // The links go before the folders do: under Wine the removal of the test's folders can't
    // tell a link from a folder.
    void TearDown() override {
        if (!links_.empty()) {
            std::vector<std::string> remove = {"/bin/rm", "-f"};
            remove.insert(remove.end(), links_.begin(), links_.end());
            qxtest::runChild(remove);
        }
        FoldersTest::TearDown();
    }
    void link(const std::string& target, const std::string& name) {
        const qxtest::ChildResult made = qxtest::runChild({"/bin/ln", "-s", target, name});
        ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
        links_.push_back(name);
    }
    std::vector<std::string> links_;
};

class DataFolderSteps : public qxtest::FoldersTest {};

TEST_F(DataFolderSteps, OnlyADotDotStepIsRefused) {
    std::filesystem::create_directories(data() + "/roms/gba");
    const struct {
        const char* below;  // joined to the data folder with '/'
        bool inside;
    } cases[] = {
        {"roms/gba/Wait... What.gba", true},
        {"..hidden", true},
        {"a..b", true},
        {"roms/x../y", true},
        {"..", false},
        {"../x", false},
        {"x/../y", false},
        {"roms/gba/..", false},
#ifdef _WIN32
        {"x\\..\\y", false},
        {"roms\\..", false},
        // Windows drops the dots at the end of a name: this one is the data folder itself.
        {"...", false},
#else
        // A backslash is a plain byte of a name here.
        {"x\\..\\y", true},
        {"...", true},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInDataFolder(data() + "/" + c.below), c.inside) << c.below;
    }
}

TEST_F(DataFolderLinks, ALinkThatLeadsOutIsRefusedAndOneThatStaysInIsTaken) {
    const std::string outside = root() + "/outside";
    std::filesystem::create_directories(outside + "/inner");
    std::filesystem::create_directories(data() + "/roms/gba");
    link(outside, data() + "/out");
    link(data() + "/roms", data() + "/in");

    EXPECT_FALSE(isInDataFolder(data() + "/out"));
    EXPECT_FALSE(isInDataFolder(data() + "/out/inner"));
    EXPECT_FALSE(isInDataFolder(data() + "/out/missing/child"));
    EXPECT_TRUE(isInDataFolder(data() + "/in/gba"));
    EXPECT_TRUE(isInDataFolder(data() + "/in/gba/missing.gba"));
    EXPECT_TRUE(isInDataFolder(data() + "/roms/missing/child"));
}

}  // namespace
