// A saves folder nested far deeper than any emulator writes (a loop of folders a tool made, or
// a user's prank) is walked to a bounded depth, and the rest passed over with one log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_walk.h"
#include "platform/folder_trees.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/whole_file.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

constexpr int kDeepest = platform::kDeepestWalkedLevel;

class DeepFileWalk : public qxtest::FoldersTest {
protected:
    void TearDown() override {
        if (platform::logFile) std::fclose(platform::logFile);
        platform::logFile = nullptr;
        qxtest::FoldersTest::TearDown();
    }
    // A path `levels` folders below `saves`.
    static std::string levelsDown(int levels, std::string saves = "sdmc:/config/quorvex/saves") {
        for (int i = 0; i < levels; ++i) saves += "/d";
        return saves;
    }
    // The tree, with two folders below the deepest walked level, is made by the machine's own
    // tools: under Wine each call on a path a thousand folders long costs what its depth does.
    void makeTree(const std::vector<int>& savedLevels) {
        const std::string saves = data() + "/config/quorvex/saves";
        ASSERT_TRUE(platform::makeFolderPath(saves, 0755));
        const std::string host = qxtest::hostPath(saves);
        std::vector<std::string> touch = {"/usr/bin/touch"};
        for (const int level : savedLevels) {
            touch.push_back(levelsDown(level, host) + "/" + std::to_string(level) + ".srm");
        }
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{"/bin/mkdir", "-p", levelsDown(1000, host),
                                       levelsDown(kDeepest, host) + "/e/e"},
              touch}) {
            const qxtest::ChildResult made = qxtest::runChild(argv);
            ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
        }
    }
};

TEST_F(DeepFileWalk, ASavesTreeAThousandLevelsDeepIsWalkedToItsBoundAndSaysSo) {
    const int deepest = kDeepest;
    ASSERT_NO_FATAL_FAILURE(makeTree({0, 1, deepest, deepest + 1, 1000}));
    ASSERT_TRUE(platform::makeFolderPath(data() + "/config/quorvex/logs", 0755));
    platform::openLog(data() + "/config/quorvex/logs");

    std::vector<std::string> files;
    // The two folders below the deepest level walked, whatever lies in them.
    EXPECT_EQ(platform::listFilesRecursive("sdmc:/config/quorvex/saves", files), 2);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         levelsDown(0) + "/0.srm",
                         levelsDown(1) + "/1.srm",
                         levelsDown(deepest) + "/" + std::to_string(deepest) + ".srm",
                     }));
    // One line for each walk, however many folders it passed over.
    platform::listFilesRecursive("sdmc:/config/quorvex/saves", files);
    std::fclose(platform::logFile);
    platform::logFile = nullptr;
    const std::string log = platform::readFileText(data() + "/config/quorvex/logs/halvorn.log");
    const std::string line = "sdmc:/config/quorvex/saves: folders more than " +
                             std::to_string(deepest) + " levels deep were passed over";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find(line, first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find(line, second + 1), std::string::npos) << log;
}

}  // namespace
