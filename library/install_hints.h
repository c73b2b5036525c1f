#pragma once
// What the launcher says of a system whose emulator or core is missing, and what installs it. The
// Linux edition names the Debian package from the table beside the shipped systems.ini, and the
// Store only for what the Store installs where the launch finds it (its emulators folder, the
// runner's cores); the Windows edition's emulators all come from the Store.
#include <map>
#include <string>

#include "library/system.h"

namespace library {

struct InstallPackages {
    std::map<std::string, std::string> cores;     // core name, as in core=, to its package
    std::map<std::string, std::string> programs;  // program file name to its package
};

// The table's lines: "core" or "program", the name and the package, split by tabs; '#' lines
// and lines of other shapes are passed over.
InstallPackages parseInstallPackages(const std::string& text);
// The program's own table (platform::kInstallPackagesTable in its data folder), read once; empty
// where the edition has none.
const InstallPackages& shippedInstallPackages();

// The card's short line for a system that can't launch: "Core missing: <core>" when the
// emulator is there but none of its cores, else "Emulator not installed".
std::string notInstalledLabel(const System& system);
// The info line under the cards for such a system: the label and what installs it.
std::string notInstalledInfo(const System& system, const InstallPackages& packages);
// The carousel's line under a system: "Launches with <program>"; notInstalledInfo for a system
// that can't launch, so that the card's two lines agree and name what installs it.
std::string launchesWithLine(const System& system, const InstallPackages& packages);
// The message when A is pressed on a game whose system has its emulator but none of its cores.
std::string missingCoreMessage(const System& system, const InstallPackages& packages);
// The message when the emulator program of a game of `system` is missing: its path as the user
// knows it (platform::shownPath), then what installs it: the Store for what the Store installs,
// on Linux the Debian package from the table.
std::string missingEmulatorMessage(const System& system, const std::string& emulator,
                                   const InstallPackages& packages);

}  // namespace library
