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
// The emulator at a position of [system.emulator, alternatives...]: the default for one outside.
const std::string& listedEmulator(const System& system, int32_t index);
// The position in [system.emulator, alternatives...] of the game's stored choice as
// chosenEmulator finds it: where its identity stands now, when systems.ini moved it. Changes and
// saves nothing.
int32_t chosenEmulatorIndex(const System& system, const LibraryEntry& entry);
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
// The libretro core or built-in engine that the system's emulator (its default or an
// alternative) runs as systems.ini starts it: an engine's name, a runner program's own core
// ("pellion-<core>"), the first core of the system's list for its default emulator, else the
// core that its arguments load ("-L cores/gambatte_libretro.dll"); empty for none.
std::string coreOfEmulator(const System& system, const std::string& emulatorPath);
// The core of a libretro core library's path or file name ("/x/mgba_libretro.so": "mgba"); empty
// when the name holds no "_libretro".
std::string coreOfLibrary(const std::string& libraryPath);
// The local path of the first installed core of a ';'-separated list, else empty.
std::string firstUsableCore(const std::string& coreList);

}  // namespace library
