#pragma once
// The systems' ROM folders are created once per change of the folder list; the file
// rom-folders remembers the list by its hash.
#include <string>
#include <vector>

#include "library/system.h"

namespace library {

// The hash text of the list: FNV-1a over every ROM folder followed by '|', in list order.
std::string romFoldersHash(const std::vector<System>& systems);
// When the hash differs from the one in rom-folders: creates every level of each ROM folder
// below "sdmc:/roms/" (never one with a ".." step or outside that folder), then stores the hash.
void ensureRomFolders(const std::vector<System>& systems);

}  // namespace library
