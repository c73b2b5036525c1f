#pragma once
// The automatic resume states that emulators leave, where they came from, and the Continue
// collection built from them.
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/system.h"

namespace library {

// The path of the game's automatic resume state for the emulator it resolves to, or empty:
// built-in engines and runner cores keep one, RetroArch and stand-alone emulators none here.
std::string resumeStatePath(const std::vector<System>& systems, Library& library, const Game& game);

// Continue (collections[kContinueCollection]) := the first games of Recently played whose
// resume state exists, at most kContinueLength. Forgets every cached origin.
void buildContinue(std::vector<System>& collections, const std::vector<System>& systems,
                   Library& library);
inline constexpr size_t kContinueLength = 8;

// "Switch" when the state's ".from" file names that device, else empty. Cached for the
// process until Continue is built again. UI thread only.
std::string originOf(const std::string& statePath);

}  // namespace library
