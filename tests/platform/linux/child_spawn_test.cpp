/*
 * Starts real programs through spawnChild and checks what the system then reports: the signal that
 * ends a child at its file size limit, its process group, and the errno of a start that fails. A
 * last test sets up a PATH of its own and checks which file findOnPath picks. The fixture saves
 * PATH and puts it back, because the variable belongs to the whole test process.
 */
#include "platform/child_spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_folders.h"

namespace {

class ChildSpawnTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        FoldersTest::TearDown();
    }
    // Returns the raw wait status, so a caller must check WIFEXITED or WIFSIGNALED before taking a
    // code out of it. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    int runToEnd(const platform::SpawnRequest& request) {
        int error = 0;
        const pid_t pid = platform::spawnChild(request, &error);
        EXPECT_GT(pid, 0) << error;
        int status = 0;
        EXPECT_EQ(platform::waitForChild(pid, 30000, -1, nullptr, &status),
                  platform::ChildWait::Ended);
        return status;
    }
    std::string oldPath_;
};

TEST_F(ChildSpawnTest, AFileSizeLimitStopsTheChildAtItsLimit) {
    platform::SpawnRequest request;
    // Found on PATH, run in its working folder, quiet.
    request.argv = {"dd", "if=/dev/zero", "of=big.bin", "bs=1000", "count=100"};
    request.workingFolder = root();
    request.quiet = true;
    // dd wants to write 100 blocks of 1000 bytes. Twenty fit exactly into 20000, and the next
    // write raises SIGXFSZ, so the file stops at 20000 bytes.
    request.fileSizeLimit = 20000;
    const int status = runToEnd(request);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(std::filesystem::file_size(root() + "/big.bin"), 20000u);

    // Under the limit the child runs as usual.
    request.argv = {"dd", "if=/dev/zero", "of=small.bin", "bs=1000", "count=10"};
    // The same request is used again, so the limit is still 20000; 10 blocks of 1000 stay below
    // it.
    const int fine = runToEnd(request);
    ASSERT_TRUE(WIFEXITED(fine));
    EXPECT_EQ(WEXITSTATUS(fine), 0);
    EXPECT_EQ(std::filesystem::file_size(root() + "/small.bin"), 10000u);
}

TEST_F(ChildSpawnTest, ALimitedChildLeadsItsOwnGroupAndAFailedStartIsReported) {
    platform::SpawnRequest request;
    request.argv = {"/bin/sleep", "30"};
    request.ownProcessGroup = true;
    request.fileSizeLimit = 1000;
    int error = 0;
    const pid_t pid = platform::spawnChild(request, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(getpgid(pid), pid);
    // A negative pid signals the whole group, which reaches the child only because it leads a
    // group of its own. The waitpid then reaps it, so no zombie is left.
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    qxtest::writeFile(root() + "/not-a-program", "text");
    // The request still carries the group and the limit, so a failed start must be told with both
    // set. A plain text file gives EACCES, a missing path or name ENOENT.
    for (const auto& [program, expected] :
         {std::pair<std::string, int>{root() + "/not-a-program", EACCES},
          {root() + "/missing", ENOENT},
          {"no-such-program-anywhere", ENOENT}}) {
        request.argv = {program};
        EXPECT_EQ(platform::spawnChild(request, &error), -1) << program;
        EXPECT_EQ(error, expected) << program;
    }
}

TEST_F(ChildSpawnTest, FindOnPathTakesTheFirstExecutableFile) {
    const std::string first = root() + "/first";
    const std::string second = root() + "/second";
    qxtest::writeFile(first + "/tool", "not executable");
    qxtest::writeFile(second + "/tool", "#!/bin/sh\n");
    chmod((second + "/tool").c_str(), 0755);
    std::filesystem::create_directories(first + "/folder-named-tool/tool");
    // Only the last entry holds a match. Before it come a relative entry, a folder whose tool
    // lacks the execute bit, an empty entry, and a folder where tool is itself a directory.
    setenv("PATH", ("relative:" + first + "::" + first + "/folder-named-tool:" + second).c_str(),
           1);
    EXPECT_EQ(platform::findOnPath("tool"), second + "/tool");
    EXPECT_EQ(platform::findOnPath("missing"), "");
    EXPECT_EQ(platform::findOnPath("second/tool"), "");
    EXPECT_EQ(platform::findOnPath(""), "");
}

}  // namespace
