#pragma once
// Which emulator runs a game: the system's default or one of its alternatives, chosen per game
// by index and by an identity text that survives edits of systems.ini.
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/system.h"

namespace library {

// The emulator path to use for the game: the game's chosen alternative or the system's
// default, falling back to the default and then to the first alternative that exists; the
// chosen path (missing) when none exists, empty when game.system names no system. A stored
// choice whose identity now sits at another position of the list is moved there and saved.
std::string resolveEmulator(const std::vector<System>& systems, Library& library, const Game& game);
// The game's stored choice as resolveEmulator finds it before any fall-back: the chosen
// alternative or the system's default, whether it exists or not; empty when game.system names
// no system.
std::string chosenEmulator(const std::vector<System>& systems, Library& library, const Game& game);
// Whether the emulator path names a file that exists, as resolveEmulator asks.
bool emulatorInstalled(const std::string& emulatorPath);

// The text that names an emulator independently of its place in systems.ini:
// "engine:<name>", "pellion:<core>", "retroarch:<core>", else the file name without extension.
std::string emulatorIdentity(const System& system, const std::string& emulatorPath);

// The built-in engine's name for a path in the program's cores folder, else empty.
std::string coreFromCorePath(const std::string& path);
// The runner core that the emulator path runs for the game, else empty.
std::string coreNameFor(const std::vector<System>& systems, const Game& game,
                        const std::string& emulatorPath);
// The local path of the first installed core of a ';'-separated list, else empty.
std::string firstUsableCore(const std::string& coreList);

}  // namespace library
