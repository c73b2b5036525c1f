#include "platform/launch_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

using platform::LaunchEnd;
using platform::LaunchEndKind;

// The log's words for every end, and the next session's after a long play and after an end at
// once: a crash is told either way, any other unclean end only when it came at once.
TEST(LaunchEnd, WordsForTheLogAndForTheNextSession) {
    const struct {
        LaunchEnd end;
        std::string logged;
        std::string afterAPlay;
        std::string atOnce;
    } cases[] = {
        {{"retroarch", LaunchEndKind::Status, 0}, "retroarch ended (status 0)", "", ""},
        {{"retroarch", LaunchEndKind::Status, 1},
         "retroarch ended (status 1)",
         "",
         "retroarch ended at once (status 1)"},
        {{"retroarch.exe", LaunchEndKind::Status, 0xFFFFFFFFu},
         "retroarch.exe ended (status -1)",
         "",
         "retroarch.exe ended at once (status -1)"},
        {{"retroarch.exe", LaunchEndKind::Exception, 0xC0000005u},
         "retroarch.exe crashed (exception 0xC0000005)",
         "retroarch.exe crashed (exception 0xC0000005)",
         "retroarch.exe crashed (exception 0xC0000005)"},
        // The console closed, or Ctrl+C: the user ended it.
        {{"retroarch.exe", LaunchEndKind::Exception, 0xC000013Au},
         "retroarch.exe ended (exception 0xC000013A)",
         "",
         "retroarch.exe ended at once (exception 0xC000013A)"},
#ifndef _WIN32
        {{"retroarch", LaunchEndKind::Signal, SIGSEGV},
         "retroarch crashed (signal 11, Segmentation fault)",
         "retroarch crashed (signal 11, Segmentation fault)",
         "retroarch crashed (signal 11, Segmentation fault)"},
        {{"retroarch", LaunchEndKind::Signal, SIGKILL},
         "retroarch ended (signal 9, Killed)",
         "",
         "retroarch ended at once (signal 9, Killed)"},
#endif
        {{}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(platform::launchEndLogText(c.end), c.logged);
        EXPECT_EQ(platform::launchEndScreenText(c.end, false), c.afterAPlay);
        EXPECT_EQ(platform::launchEndScreenText(c.end, true), c.atOnce);
    }
}

// Windows gives an exception's code as the exit code: 0xC... codes are exceptions, all others
// (-1 among them) statuses.
TEST(LaunchEnd, WindowsExitCodes) {
    const struct {
        uint32_t code;
        LaunchEndKind kind;
    } cases[] = {
        {0, LaunchEndKind::Status},
        {3, LaunchEndKind::Status},
        {0xBFFFFFFFu, LaunchEndKind::Status},
        {0xC0000005u, LaunchEndKind::Exception},
        {0xC0000409u, LaunchEndKind::Exception},
        {0xCFFFFFFFu, LaunchEndKind::Exception},
        {0xFFFFFFFFu, LaunchEndKind::Status},
    };
    for (const auto& c : cases) {
        const LaunchEnd end = platform::launchEndOfExitCode("mgba.exe", c.code);
        EXPECT_EQ(end.kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.program, "mgba.exe");
    }
}

}  // namespace
