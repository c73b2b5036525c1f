#pragma once
// How the program of the last launch ended, in the log's words and in the words the next UI
// session shows when it ended at once and not cleanly.
#include <cstdint>
#include <string>

namespace platform {

enum class LaunchEndKind {
    None,       // no launch has ended since the last takeLaunchEnd
    Status,     // it exited with `code`
    Signal,     // ended by signal `code` (Linux)
    Exception,  // ended by the exception `code` (Windows' NTSTATUS, 0xC0000000 to 0xCFFFFFFF)
};

struct LaunchEnd {
    std::string program;  // its file name
    LaunchEndKind kind = LaunchEndKind::None;
    uint32_t code = 0;
};

// Set by runPendingLaunch once the program it started has ended.
extern LaunchEnd lastLaunchEnd;
// lastLaunchEnd, which is forgotten.
LaunchEnd takeLaunchEnd();

// The file name of a program's path (after its last '/', on Windows also '\').
std::string programFileName(const std::string& path);
// A Windows process's exit code: an exception code (a crash such as 0xC0000005), else a status.
LaunchEnd launchEndOfExitCode(const std::string& program, uint32_t exitCode);
// "retroarch ended (status 1)", "retroarch crashed (signal 11, Segmentation fault)",
// "retroarch.exe crashed (exception 0xC0000005)"; a signal that isn't a fault ends the
// program rather than crashing it ("ended (signal 9, Killed)").
std::string launchEndLogText(const LaunchEnd& end);
// For a program that ended at once: "" when it ended cleanly (status 0) or no end is known,
// else "retroarch ended at once (status 1)", "(signal 11, Segmentation fault)" or
// "(exception 0xC0000005)".
std::string endedAtOnceWords(const LaunchEnd& end);

}  // namespace platform
