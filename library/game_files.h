#pragma once
// The files that make up one game on disk: what deleting it must move to the Trash.
#include <string>
#include <vector>

namespace library {

// The game's own path (romFolder + "/" + file) followed by every file of its folder that its
// disc sheets name: an m3u's cue and gdi sheets and what they name in turn, a ccd's .img and
// .sub. Names are matched without regard to case, and only within the game's folder; only
// regular files (links followed) are companions. Empty when file is empty or has a ".." step.
std::vector<std::string> filesOfGame(const std::string& romFolder, const std::string& file);

}  // namespace library
