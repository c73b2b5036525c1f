// The crash handlers on real child processes: each fault leaves its block in the log, and
// the child still dies of the signal it would have died of without them.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/stack_blocks.h"
#include "tests/support/test_folders.h"

namespace {

// How the child ended and what it logged, both held in memory so that they can be checked after
// the log folder's object is gone.
struct CrashRun {
    qxtest::ChildResult child;
    std::vector<std::string> texts;
};

// The fault has to happen in another process, as it would end the test program too. The mode tells
// crash_test which fault to make, and the log is read while the temporary folder is still in
// scope.
CrashRun runCrashTest(const std::string& mode) {
    qxtest::TempFolder logs;
    CrashRun run;
    run.child = qxtest::runChild({qxtest::testProgram("crash_test"), logs.path(), mode},
                                 qxtest::crashChildEnvironment());
    run.texts = qxtest::logTexts(qxtest::readFile(logs.path() + "/halvorn.log"));
    return run;
}

// Takes the stage names from one block, in log order. Lines count only after the "last stages:"
// heading and only in the form "    drawing (thread 12)", which gives "drawing". A block without
// the heading gives an empty list, which is what the test expects of ABORT and TERMINATE blocks.
std::vector<std::string> stagesOf(const std::vector<std::string>& block) {
    std::vector<std::string> stages;
    bool inStages = false;
    const std::regex stage(R"(^    (.*) \(thread \d+\)$)");
    for (const std::string& line : block) {
        std::smatch match;
        if (line == "  last stages:")
            inStages = true;
        else if (inStages && std::regex_match(line, match, stage))
            stages.push_back(match[1]);
    }
    return stages;
}

// One fault: the mode handed to crash_test, the signal the child must die of, and the function
// that the stack in each of its blocks must reach.
struct CrashCase {
    const char* mode;
    int signal;
    const char* function;
    std::vector<std::string> headers;  // the blocks in log order; only CRASH blocks list stages
};

// gtest finds this by its name and argument type and uses it to show the parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.mode;
}

class CrashHandlers : public ::testing::TestWithParam<CrashCase> {};

// Runs one fault, checks the signal the child died of, then goes through the expected headers.
// Each must have one block, with the stage and the threads in its first line, the faulty function
// in its stack, and its place in the log not before the previous header's.
TEST_P(CrashHandlers, LogTheBlockAndDieOfTheOriginalSignal) {
    const CrashCase& c = GetParam();
    const CrashRun run = runCrashTest(c.mode);
    const std::string binary = qxtest::testProgram("crash_test");
    EXPECT_EQ(run.child.signal, c.signal) << run.child.output;

    size_t previousHeader = 0;
    for (const std::string& header : c.headers) {
        const auto blocks = qxtest::findBlocks(run.texts, header);
        // Exactly one block: none means the handler did not log, two that it logged the same fault
        // twice. The ASSERT also guards the blocks[0] below.
        ASSERT_EQ(blocks.size(), 1u) << header;
        const auto& block = blocks[0];
        // What is left after the header must match as a whole, such as ", while: drawing (thread
        // 7, main 7)". Equal numbers mean that the main thread faulted.
        const std::string rest = block[0].substr(header.size());
        std::smatch match;
        ASSERT_TRUE(std::regex_match(
            rest, match, std::regex(R"(^, while: drawing \(thread (\d+), main (\d+)\)$)")))
            << block[0];
        EXPECT_EQ(match[1], match[2]) << "the fault happened on the main thread";
        EXPECT_TRUE(qxtest::blockReaches(block, binary, c.function)) << block[0];

        // The index of the block's first line among the log texts. It may not fall from one header
        // to the next, so for "throw" TERMINATE must come before ABORT.
        const size_t at =
            std::find(run.texts.begin(), run.texts.end(), block[0]) - run.texts.begin();
        EXPECT_GE(at, previousHeader);
        previousHeader = at;

        const bool isCrash = header.rfind("CRASH:", 0) == 0;
        const std::vector<std::string> expected =
            isCrash ? std::vector<std::string>{"loading the theme", "drawing"}
                    : std::vector<std::string>{};
        EXPECT_EQ(stagesOf(block), expected);
    }
}

// An uncaught exception ends in std::terminate and then in abort, so the "throw" case expects this
// block and an ABORT block, and the child dies of SIGABRT.
const char* const kTerminate = "TERMINATE (uncaught C++ exception, e.g. out of memory)";

// Signals are logged under Windows exception codes. A bad access and a stack overflow both die of
// SIGSEGV, so only the codes 0xc0000005 and 0xc00000fd tell them apart. The mode becomes part of
// the test's name, so a new one must be unique and use only characters gtest allows there.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashHandlers,
    ::testing::Values(CrashCase{"segv", SIGSEGV, "crashHere", {"CRASH: exception 0xc0000005"}},
                      CrashCase{"illegal", SIGILL, "illegalHere", {"CRASH: exception 0xc000001d"}},
                      CrashCase{"divide", SIGFPE, "divideHere", {"CRASH: exception 0xc0000094"}},
                      CrashCase{"abort", SIGABRT, "abortHere", {"ABORT"}},
                      CrashCase{"throw", SIGABRT, "throwHere", {kTerminate, "ABORT"}},
                      CrashCase{
                          "overflow", SIGSEGV, "recurseHere", {"CRASH: exception 0xc00000fd"}}),
    [](const auto& info) { return std::string(info.param.mode); });

// Checks the two parts that matter for an overflow: the line telling how much stack was used, and
// the count of the addresses found most often on it, which should point at the recursing function.
TEST(CrashHandlers, StackOverflowCensusNamesTheRecursion) {
    const CrashRun run = runCrashTest("overflow");
    const auto blocks = qxtest::findBlocks(run.texts, "CRASH: exception 0xc00000fd");
    ASSERT_EQ(blocks.size(), 1u);
    const auto& block = blocks[0];

    const auto stack = std::find_if(block.begin(), block.end(), [](const std::string& line) {
        return line.rfind("  stack: ", 0) == 0;
    });
    // Must stop the test here, as the next check dereferences the iterator.
    ASSERT_NE(stack, block.end());
    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(*stack, match, std::regex(R"(^  stack: (\d+) KB used of (\d+) KB$)")));
    // The whole stack is used: what is left is less than one of the recursion's frames.
    EXPECT_GT(std::stoull(match[1]) + 64, std::stoull(match[2]));

    // Pairs of count and offset in the test program, in log order. "  on stack 500 times:
    // exe+0x1a2b" gives 500 and 0x1a2b; libSDL2 lines match too but are left out, as the recursion
    // is in the program.
    std::vector<std::pair<unsigned, unsigned long long>> census;
    const std::regex entry(R"(^  on stack (\d+) times: (exe|libSDL2)\+0x([0-9a-f]+)$)");
    for (const std::string& line : block) {
        if (std::regex_match(line, match, entry) && match[2] == "exe") {
            census.emplace_back(std::stoul(match[1]), std::stoull(match[3], nullptr, 16));
        }
    }
    ASSERT_FALSE(census.empty());
    // The list holds at most 16 of the program's addresses, the most frequent first. A count above
    // 100 shows that the recursion was deep.
    EXPECT_LE(census.size(), 16u);
    EXPECT_GT(census[0].first, 100u);
    for (size_t i = 1; i < census.size(); ++i) EXPECT_LE(census[i].first, census[i - 1].first);
    // The most frequent address is a return address into the recursion: resolve the call
    // instruction just before it. Under AddressSanitizer every frame also holds the function's
    // own address, with the same count, and either may come first.
    bool recursionFirst = false;
    // Looks at every entry that ties with the first count and stops at the first lower one.
    for (size_t i = 0; i < census.size() && census[i].first == census[0].first; ++i) {
        for (const unsigned long long offset : {census[i].second - 1, census[i].second}) {
            if (qxtest::resolveOffset(qxtest::testProgram("crash_test"), offset)
                    .find("recurseHere") != std::string::npos) {
                recursionFirst = true;
            }
        }
    }
    EXPECT_TRUE(recursionFirst);
    // The census comes after the frames and before the stages.
    EXPECT_LT(stack - block.begin(),
              std::find(block.begin(), block.end(), "  last stages:") - block.begin());
}

// One run stays below the limit of 64 stages and one goes over it, so that both the short list and
// the dropping of old stages are checked.
TEST(CrashHandlers, LastStagesAreTheLatest64OldestFirst) {
    for (const int count : {3, 70}) {
        const CrashRun run = runCrashTest(count == 3 ? "stages3" : "stages70");
        const auto blocks = qxtest::findBlocks(run.texts, "CRASH: exception 0xc0000005");
        ASSERT_EQ(blocks.size(), 1u) << count;
        std::vector<std::string> expected;
        // For 70 stages the first one kept is 70 - 64 + 1 = 7, which gives stages 7 to 70, 64 in
        // all. For 3 the list starts at 1.
        for (int i = count > 64 ? count - 64 + 1 : 1; i <= count; ++i) {
            expected.push_back("stage " + std::to_string(i));
        }
        EXPECT_EQ(stagesOf(blocks[0]), expected);
        EXPECT_EQ(run.child.signal, SIGSEGV);
    }
}

// Both threads fault, yet only one may write a block, and the process must still end by SIGSEGV.
// The search is for "CRASH: " without a code, so a second block of any exception would be found.
TEST(CrashHandlers, TwoThreadsFaultingAtOnceGiveOneBlock) {
    const CrashRun run = runCrashTest("threads");
    EXPECT_EQ(run.child.signal, SIGSEGV) << run.child.output;
    const auto blocks = qxtest::findBlocks(run.texts, "CRASH: ");
    ASSERT_EQ(blocks.size(), 1u);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(blocks[0][0], match, std::regex(R"(\(thread (\d+), main (\d+)\))")));
    // Here the fault is off the main thread, so the two numbers must differ.
    EXPECT_NE(match[1], match[2]);
    EXPECT_TRUE(qxtest::blockReaches(blocks[0], qxtest::testProgram("crash_test"), "crashHere"));
    EXPECT_EQ(stagesOf(blocks[0]), (std::vector<std::string>{"loading the theme", "drawing"}));
}

}  // namespace
