#pragma once
// A play-record key back into the game it names.
#include <string>
#include <vector>

#include "library/system.h"

namespace library {

// The first system whose ROM folder and a '/' begin the key gives the game: file = the rest of
// the key, title = its last part without the last extension. False when no system matches.
bool gameOfKey(const std::vector<System>& systems, const std::string& key, Game& game);

}  // namespace library
