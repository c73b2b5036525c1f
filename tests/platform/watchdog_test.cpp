// The watchdog on a real child whose main thread hangs after its first frame.
#include <gtest/gtest.h>
#include <regex>

#include "tests/support/child_process.h"
#include "tests/support/stack_blocks.h"
#include "tests/support/test_folders.h"

namespace {

TEST(Watchdog, ReportsAHungMainThreadAndItsReturn) {
    qxtest::TempFolder logs;
    const std::string binary = qxtest::testProgram("hang_test");
    // The child gets the log folder as its argument. The log is read once the child has ended, and
    // exit code 0 shows that the hang did not kill it.
    const qxtest::ChildResult child =
        qxtest::runChild({binary, logs.path()}, qxtest::crashChildEnvironment(), 120);
    const std::string log = qxtest::readFile(logs.path() + "/halvorn.log");
    ASSERT_TRUE(child.exited) << child.output << log;
    EXPECT_EQ(child.exitCode, 0) << log;

    const auto texts = qxtest::logTexts(log);
    const auto blocks = qxtest::findBlocks(texts, "NO FRAMES for ");
    // One hang must give one block, however many checks pass while it lasts.
    ASSERT_EQ(blocks.size(), 1u) << log;
    std::smatch match;
    // The three captures are the length of the hang, the thread that wrote the block and the main
    // thread; they point into blocks[0][0], which outlives them.
    ASSERT_TRUE(std::regex_match(
        blocks[0][0], match,
        std::regex(R"(^NO FRAMES for (\d+) ms, while: drawing \(thread (\d+), main (\d+)\)$)")))
        << blocks[0][0];
    EXPECT_GT(std::stoul(match[1]), 5000u);
    EXPECT_NE(match[2], match[3]) << "the block is written on the watchdog's own thread";
    EXPECT_TRUE(qxtest::blockReaches(blocks[0], binary, "hangHere")) << log;
    // Hang blocks carry no stage list.
    EXPECT_EQ(std::find(blocks[0].begin(), blocks[0].end(), "  last stages:"), blocks[0].end());

    const auto back = std::find(texts.begin(), texts.end(), "frames are back");
    ASSERT_NE(back, texts.end()) << log;
    // Compares positions in the log: the return has to come after the block that reported the
    // hang.
    EXPECT_GT(back - texts.begin(),
              std::find(texts.begin(), texts.end(), blocks[0][0]) - texts.begin());
}

}  // namespace
