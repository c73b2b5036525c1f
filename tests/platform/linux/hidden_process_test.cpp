/*
 * Runs a small probe program through platform::runHidden and compares the result with the record
 * the probe writes about itself. The fixture names the record file in an environment variable,
 * which the probe inherits. The tests cover the exit code, the splitting and mapping of arguments,
 * and the time limit, which must end the helper together with its children.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/path_mapping.h"
#include "platform/process_launch.h"
#include "tests/platform/launch_probe_record.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

// The monotonic clock is not moved when the system time is set, so differences are real durations.
double nowSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

using qxtest::processGone;

class HiddenProcessTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        // The base class goes first because root() is needed for the record's path.
        FoldersTest::SetUp();
        probeOut = root() + "/probe.txt";
        setenv("QX_PROBE_OUT", probeOut.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QX_PROBE_OUT");
        FoldersTest::TearDown();
    }
    std::string probeOut;
    const std::string probe = qxtest::testProgram("launch_probe");
};

TEST_F(HiddenProcessTest, TrueOnlyForExitZero) {
    EXPECT_TRUE(platform::runHidden(probe, "probe:exit=0", 30));
    EXPECT_FALSE(platform::runHidden(probe, "probe:exit=3", 30));
    // A program that can't be started gives the same false as a failing one.
    EXPECT_FALSE(platform::runHidden(root() + "/no-such-helper", "", 30));
}

TEST_F(HiddenProcessTest, SplitsThenMapsArgumentsAndRunsInTheProgramsFolder) {
    // Blanks in the data folder's path must not split a mapped argument.
    const std::string spacedData = root() + "/my data";
    std::filesystem::create_directories(spacedData);
    platform::platformSetFoldersForTest(app(), spacedData);
    ASSERT_TRUE(platform::runHidden(probe, "x \"-o sdmc:/store/out dir\" sdmc:/store/a.7z", 30));
    const auto record = qxtest::readProbeRecord(probeOut);
    const std::vector<std::string> expected = {probe, "x", "-o " + spacedData + "/store/out dir",
                                               spacedData + "/store/a.7z"};
    EXPECT_EQ(record.args, expected);
    EXPECT_EQ(record.cwd, std::filesystem::path(probe).parent_path().string());
}

TEST_F(HiddenProcessTest, TimeOutEndsTheHelperAndItsChildren) {
    // The orphaned grandchild comes to this process, which reaps it, so that the group check
    // below sees no zombie member.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Time enough for a loaded machine to start the probe and its grandchild first.
    const double started = nowSeconds();
    EXPECT_FALSE(platform::runHidden(probe, "probe:fork-sleep=60", 3));
    const double took = nowSeconds() - started;
    // The limit is 3 seconds, with a little slack for rounding. Staying under 20 shows that the
    // 60-second sleep was not waited out.
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 20.0);
    const auto record = qxtest::readProbeRecord(probeOut);
    // Must hold before the checks below: with a pid of 0, kill(-0, 0) would ask about the test's
    // own group.
    ASSERT_GT(record.pid, 0) << record.text;
    ASSERT_GT(record.grandchild, 0) << record.text;
    EXPECT_TRUE(processGone(record.pid));
    EXPECT_TRUE(processGone(record.grandchild));
    // Signal 0 sends nothing and only asks whether the group has members.
    EXPECT_NE(kill(-record.pid, 0), 0) << "the helper's process group is empty";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
