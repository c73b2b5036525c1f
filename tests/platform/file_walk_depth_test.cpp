// A saves folder nested far deeper than any emulator writes (a loop of folders a tool made, or
// a user's prank) is walked to a bounded depth, and the rest passed over with one log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_shims.h"
#include "platform/file_walk.h"
#include "platform/folder_trees.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/whole_file.h"
#include "tests/support/test_folders.h"

namespace {

class DeepFileWalk : public qxtest::FoldersTest {
protected:
    void TearDown() override {
        if (platform::logFile) std::fclose(platform::logFile);
        platform::logFile = nullptr;
        qxtest::FoldersTest::TearDown();
    }
    // The saves folder's path `levels` folders down.
    static std::string levelsDown(int levels) {
        std::string path = "sdmc:/config/quorvex/saves";
        for (int i = 0; i < levels; ++i) path += "/d";
        return path;
    }
    static void put(const std::string& path) {
        platform::FileHandle file(platform::openFile(path.c_str(), "wb"));
        ASSERT_TRUE(file) << path;
    }
};

TEST_F(DeepFileWalk, ASavesTreeAThousandLevelsDeepIsWalkedToItsBoundAndSaysSo) {
    const int deepest = platform::kDeepestWalkedLevel;
    ASSERT_TRUE(platform::makeFolderPath(platform::mapPath(levelsDown(1000)), 0755));
    for (const int level : {0, 1, deepest, deepest + 1, 1000}) {
        put(levelsDown(level) + "/" + std::to_string(level) + ".srm");
    }
    ASSERT_TRUE(platform::makeFolderPath(data() + "/config/quorvex/logs", 0755));
    platform::openLog(data() + "/config/quorvex/logs");

    std::vector<std::string> files;
    platform::listFilesRecursive("sdmc:/config/quorvex/saves", files);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         levelsDown(0) + "/0.srm",
                         levelsDown(1) + "/1.srm",
                         levelsDown(deepest) + "/" + std::to_string(deepest) + ".srm",
                     }));
    // A second walk logs its own line.
    platform::listFilesRecursive("sdmc:/config/quorvex/saves", files);
    std::fclose(platform::logFile);
    platform::logFile = nullptr;
    const std::string log = platform::readFileText(data() + "/config/quorvex/logs/halvorn.log");
    const std::string line = "sdmc:/config/quorvex/saves: folders more than " +
                             std::to_string(deepest) + " levels deep were passed over\n";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find(line, first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find(line, second + 1), std::string::npos) << log;
}

}  // namespace
