#pragma once
// How the program of the last launch ended, in the log's words and in the words the next UI
// session shows: a crash at any length of play, any other unclean end when it came at once.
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
// program rather than crashing it ("ended (signal 9, Killed)"), and so does Windows' exit code
// for a console closed or Ctrl+C ("ended (exception 0xC000013A)").
std::string launchEndLogText(const LaunchEnd& end);
// What the next session tells: a crash as the log says it, however long the program ran; for a
// program that ended at once, any other end but a clean one (status 0) as "retroarch ended at
// once (status 1)" or "(signal 9, Killed)"; else "".
std::string launchEndScreenText(const LaunchEnd& end, bool endedAtOnce);

}  // namespace platform
