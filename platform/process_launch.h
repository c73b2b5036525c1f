#pragma once
// The hand-over from a UI session to the chosen emulator, and hidden helper processes.
#include <functional>
#include <string>
#include <vector>

#include "platform/curtain.h"

namespace platform {

// A command as an argv vector (never run through a shell); argv[0] is the program.
// Elements may hold console paths ("sdmc:/..."), mapped element by element at the start.
struct LaunchCommand {
    std::vector<std::string> argv;
    // The element that is the game's path, or -1 (none, or the game passed by its title or ID):
    // only a leading "sdmc:/" of it is mapped, as a file name may hold that text too.
    int gameArgument = -1;
    bool empty() const { return argv.empty(); }
    // The command as one line of text with each element double-quoted where needed,
    // for the log and for tests.
    std::string quotedText() const;
};

struct DisplayRect {
    int x = 0, y = 0, width = 0, height = 0;
};

extern LaunchCommand pendingLaunch;  // the command to run after this session; empty = none
extern DisplayRect displayRect;      // the display that held the launcher's window last

// "" when the command can be started with every argument reaching the program unchanged;
// otherwise why not, to follow "Can't start <file>: " in a toast. On Windows a batch-file
// emulator (.bat, .cmd) runs through cmd.exe, which can't be given a % or a " unchanged.
std::string launchRefusal(const LaunchCommand& command);
// True for a program path under coresPrefix: a runner core.
bool isCoreProgram(const std::string& program);
// Stores the command and opens the black curtain over the display.
int setPendingLaunch(const LaunchCommand& command);
// Runs pendingLaunch and returns when it ended or could not be started. A runner core (a
// program under coresPrefix) runs in the app folder with the app folder first on its PATH;
// any other program runs in its own folder. The curtain stays up unless the start failed.
// `ended` (when set) runs the moment the program has ended, before anything else.
void runPendingLaunch(const std::function<void()>& ended = {});
// Runs a helper program without a window; true only when it ended within the time-out with 0.
// The arguments text is split by splitArguments; "sdmc:/" paths in it are mapped.
bool runHidden(const std::string& program, const std::string& arguments, int timeoutSeconds);
// Every occurrence of pattern replaced, never searching inside an inserted replacement.
std::string replaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement);

// The argv of a launch with its console paths mapped: a runner core to its program in
// <app>/cores, then the game argument's leading "sdmc:/" and "sdmc:/" anywhere inside every
// other element (so "--config=sdmc:/ra.cfg" is mapped); the program and the game argument are
// then written with this system's folder separators (withFolderSeparators).
std::vector<std::string> mappedLaunchArgv(const LaunchCommand& command);
// The folder part of a program path ("" when it has none).
std::string programFolder(const std::string& program);

}  // namespace platform
