// A hidden helper and what it started end with the launcher that runs them: a stand-in launcher
// runs a helper that starts a child of its own, and is killed while it waits for them. Both ways
// of running a hidden helper: runHidden and runWatched.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/windows/command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

class WindowsHiddenProcess : public testing::TestWithParam<const char*> {};

TEST_P(WindowsHiddenProcess, TheHelperAndItsChildEndWhenTheLauncherIsKilled) {
    qxtest::TempFolder folder;
    const std::string ids = folder.path() + "\\helper-ids.txt";
    // Started without pipes, so that nothing of the test's waits on what the helpers hold.
    std::string line =
        platform::windowsCommandLine({qxtest::testProgram("hidden_launcher"),
                                      qxtest::testProgram("lingering_helper"), ids, GetParam()});
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION launcher = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &launcher));
    CloseHandle(launcher.hThread);
    // Until the helper says it and its child run; the limit only keeps a failure from hanging.
    for (int round = 0; round < 1200 && !qxtest::pathExists(ids); ++round) {
        if (WaitForSingleObject(launcher.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ASSERT_TRUE(qxtest::pathExists(ids)) << "the helper never ran";
    std::istringstream in(qxtest::readFile(ids));
    DWORD helperId = 0, childId = 0;
    in >> helperId >> childId;
    // Held before the launcher goes, so that the ids can't pass to other processes.
    const HANDLE helpers[2] = {OpenProcess(SYNCHRONIZE, FALSE, helperId),
                               OpenProcess(SYNCHRONIZE, FALSE, childId)};
    EXPECT_TRUE(TerminateProcess(launcher.hProcess, 9));
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, 60 * 1000), WAIT_OBJECT_0);
    CloseHandle(launcher.hProcess);
    for (HANDLE helper : helpers) {
        ASSERT_NE(helper, nullptr);
        // The condition is the end of the process: the helpers would wait two minutes.
        EXPECT_EQ(WaitForSingleObject(helper, 60 * 1000), WAIT_OBJECT_0);
        CloseHandle(helper);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, WindowsHiddenProcess, testing::Values("hidden", "watched"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
