/*
 * Turns the end of a launched program into words for the log and for the screen.
 * launchEndOfExitCode sorts a raw exit code into a LaunchEnd; both text functions take the detail
 * from howItEnded and the verdict from crashed, so log and screen agree on what a crash is.
 * lastLaunchEnd keeps the latest end until takeLaunchEnd hands it over and clears it, so one end
 * is told once.
 */
#include "platform/launch_end.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// "status 1", "signal 11, Segmentation fault", "exception 0xC0000005".
std::string howItEnded(const LaunchEnd& end) {
    switch (end.kind) {
        case LaunchEndKind::Status:
            // Signed, so an exit with -1 (0xFFFFFFFF) reads "status -1" and not "status
            // 4294967295".
            return "status " + std::to_string(static_cast<int32_t>(end.code));
        case LaunchEndKind::Signal: {
            std::string text = "signal " + std::to_string(end.code);
#ifndef _WIN32
            const char* name = strsignal(static_cast<int>(end.code));
            if (name != nullptr && *name != '\0') text += std::string(", ") + name;
#endif
            return text;
        }
        case LaunchEndKind::Exception: {
            char code[32];
            std::snprintf(code, sizeof code, "exception 0x%08X", static_cast<unsigned>(end.code));
            return code;
        }
        case LaunchEndKind::None:
            break;
    }
    return "";
}

// Windows' STATUS_CONTROL_C_EXIT: the console window closed or Ctrl+C, the user's own doing.
constexpr uint32_t kControlCExit = 0xC000013Au;

bool isFaultSignal(uint32_t signal) {
#ifdef _WIN32
    (void)signal;
    return false;
#else
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
        if (signal == static_cast<uint32_t>(fault)) return true;
    }
    return false;
#endif
}

bool crashed(const LaunchEnd& end) {
    // The Ctrl+C code lies in the exception range too, so it has to be excluded by value.
    return (end.kind == LaunchEndKind::Exception && end.code != kControlCExit) ||
           (end.kind == LaunchEndKind::Signal && isFaultSignal(end.code));
}

bool cleanEnd(const LaunchEnd& end) {
    return end.kind == LaunchEndKind::None || (end.kind == LaunchEndKind::Status && end.code == 0);
}

}  // namespace

LaunchEnd lastLaunchEnd;

LaunchEnd takeLaunchEnd() {
    LaunchEnd end = lastLaunchEnd;
    lastLaunchEnd = {};
    return end;
}

std::string programFileName(const std::string& path) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

LaunchEnd launchEndOfExitCode(const std::string& program, uint32_t exitCode) {
    // 0xC0000005 falls in the range and becomes an exception; 0xFFFFFFFF lies above it and stays a
    // status.
    const bool exception = exitCode >= 0xC0000000u && exitCode <= 0xCFFFFFFFu;
    return {program, exception ? LaunchEndKind::Exception : LaunchEndKind::Status, exitCode};
}

std::string launchEndLogText(const LaunchEnd& end) {
    if (end.kind == LaunchEndKind::None) return "";
    return end.program + (crashed(end) ? " crashed (" : " ended (") + howItEnded(end) + ")";
}

std::string launchEndScreenText(const LaunchEnd& end, bool endedAtOnce) {
    if (crashed(end)) return launchEndLogText(end);
    // A program killed by signal 9 after a long run gives "" here, as that signal is no crash.
    if (!endedAtOnce || cleanEnd(end)) return "";
    return end.program + " ended at once (" + howItEnded(end) + ")";
}

}  // namespace platform
