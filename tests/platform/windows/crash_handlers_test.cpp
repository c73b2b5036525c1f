// The Windows crash handlers on real child processes: an access violation, an abort and an
// exception nobody catches each leave their block in the log, with a stack walked from the
// function tables that names the function where it happened. A fault that a handler recovers
// from leaves none: the block is the real crash's.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/stack_blocks.h"
#include "tests/support/test_folders.h"

namespace {

struct CrashCase {
    const char* mode;
    const char* function;
    std::vector<std::string> headers;  // the blocks, in log order
    bool stages;                       // the first block lists the last stages
    const char* before = "";           // a log line that comes before the first block
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.mode;
}

class WindowsCrashHandlers : public ::testing::TestWithParam<CrashCase> {};

TEST_P(WindowsCrashHandlers, LogTheBlockWithAStackThatNamesTheFault) {
    const CrashCase& c = GetParam();
    qxtest::TempFolder logs;
    const std::string binary = qxtest::testProgram("crash_test");
    const qxtest::ChildResult child = qxtest::runChild({binary, logs.path(), c.mode});
    const std::string log = qxtest::readFile(logs.path() + "/halvorn.log");
    ASSERT_TRUE(child.started);
    EXPECT_NE(child.exitCode, 0) << child.output;
    EXPECT_NE(child.exitCode, 1) << "the fault did not happen";
    const auto texts = qxtest::logTexts(log);
    size_t previous = 0;
    for (const std::string& header : c.headers) {
        const auto blocks = qxtest::findBlocks(texts, header);
        ASSERT_EQ(blocks.size(), 1u) << header << "\n" << log;
        std::smatch match;
        const std::string rest = blocks[0][0].substr(header.size());
        ASSERT_TRUE(std::regex_match(
            rest, match, std::regex(R"(^, while: drawing \(thread (\d+), main (\d+)\)$)")))
            << blocks[0][0];
        EXPECT_EQ(match[1], match[2]) << "the fault happened on the main thread";
        EXPECT_TRUE(qxtest::blockReaches(blocks[0], binary, c.function)) << log;
        const size_t at = std::find(texts.begin(), texts.end(), blocks[0][0]) - texts.begin();
        EXPECT_GE(at, previous);
        previous = at;
    }
    const auto first = qxtest::findBlocks(texts, c.headers[0]);
    ASSERT_FALSE(first.empty());
    if (*c.before) {
        const auto line = std::find(texts.begin(), texts.end(), c.before);
        EXPECT_LT(line - texts.begin(),
                  std::find(texts.begin(), texts.end(), first[0][0]) - texts.begin())
            << log;
    }
    const bool listsStages =
        std::find(first[0].begin(), first[0].end(), "  last stages:") != first[0].end();
    EXPECT_EQ(listsStages, c.stages) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WindowsCrashHandlers,
    ::testing::Values(
        CrashCase{"access", "accessHere", {"CRASH: exception 0xc0000005"}, true},
        CrashCase{"handled", "accessHere", {"CRASH: exception 0xc0000005"}, true, "probed: 0"},
        CrashCase{"abort", "abortHere", {"ABORT"}, false},
        CrashCase{"throw",
                  "throwHere",
                  {"TERMINATE (uncaught C++ exception, e.g. out of memory)", "ABORT"},
                  false}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.mode); });

}  // namespace
