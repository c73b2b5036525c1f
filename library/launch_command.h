#pragma once
// The emulator command of one launch, built as an argv vector: every piece is its own element,
// so nothing in a file name or title can add or change an argument.
#include <string>

#include "library/install_hints.h"
#include "library/system.h"
#include "platform/process_launch.h"

namespace library {

// What the emulator choice already worked out for the launch.
struct LaunchFacts {
    std::string emulator;    // the resolved emulator path
    std::string usableCore;  // firstUsableCore(system.core); empty when none is installed
    std::string engine;      // coreFromCorePath(emulator)
    std::string runnerCore;  // coreNameFor(game, emulator)
    bool resume = false;     // the game was picked from the Continue collection
    bool skipBios = true;
    // What installs a missing core, for the refusal's words; the Store's words without it.
    const InstallPackages* packages = nullptr;
};

// The launch as planned: a command to hand over, or a refusal with the reason to show.
struct LaunchPlan {
    platform::LaunchCommand command;
    std::string refusal;             // the toast; empty when the command can run
    std::string emulatorFile;        // the emulator path's file name
    std::string romPath;             // romFolder + "/" + file
    std::string core;                // the libretro core or engine it runs; empty for none
    bool rewritesBootlogo = false;   // the pcsx_rearmed option line must be written
    std::string cheatPath;           // where the game's cheat file belongs; empty for none
    bool writesSessionFile = false;  // the Dolphin build that reads session.json
};

// The command line in its fixed order: the emulator; the Dolphin boot option; the system's
// args (default emulator) or the alternative's altArgs, split by splitArguments; "-L" and
// the core; the game argument by its mode; "--resume" where the emulator keeps resume states.
// Reads the ROM's first line for the "id" mode.
LaunchPlan planLaunch(const System& system, const Game& game, const LaunchFacts& facts);

// True for Dolphin's file names: "dolphin.exe" and Debian's "dolphin-emu", "dolphin-emu-nogui",
// in any letter case.
bool isDolphinProgram(const std::string& fileName);

}  // namespace library
