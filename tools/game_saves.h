#pragma once
// The saves and save states that the emulators keep in the program's save folders under a
// game's file name: what a rename of the game takes along.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tools {

// One file of a save folder named after a game: the game's stem, then `suffix`.
struct GameSave {
    std::string folder;  // an sdmc:/ path
    std::string name;
    std::string suffix;  // ".srm", ".state", ".state1.png", ".auto", ...
};

// What the save folders (platform::kGameSaveFolders) held when they were read, by the stem of
// the game each file belongs to. A name that fits two stems ("x.state.auto": game x's
// automatic state, or the resume state of a game x.state) is listed under both; each file is
// given once, so that a file a rename moved is never taken up again by a later one.
class GameSaves {
public:
    // A folder that can't be listed holds none.
    static GameSaves read();
    // The files of this stem that no earlier call gave.
    std::vector<GameSave> take(const std::string& stem);

private:
    void add(const std::string& folder, const std::string& name);

    std::map<std::string, std::vector<GameSave>> byStem_;
    std::set<std::string> given_;  // folder + "/" + name
};

}  // namespace tools
