#pragma once
// The saves and save states that the emulators keep in the program's save folders under a
// game's file name: what a rename of the game takes along.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tools {

// One file of a save folder named after a game: the game's stem, then `suffix`. A link is
// listed as itself, never followed.
struct GameSave {
    std::string folder;  // an sdmc:/ path
    std::string name;
    std::string suffix;  // ".srm", ".state", ".state1.png", ".auto", ...
};

// What the save folders (platform::kGameSaveFolders) held when they were read, by the stem of
// the game each file belongs to. A name that fits two stems ("x.state.auto": game x's
// automatic state, or the resume state of a game x.state) is listed under both; each file is
// given once, so that a file a rename moved is never taken up again by a later one.
//
// RetroArch may sort a game's files into a subfolder named after its core ("saves/Gambatte")
// or after the game's own folder ("saves/gbc"), the runner and the engines into one named
// after the core or the engine. Such a subfolder holds the files of the games of the systems
// (systems.ini) that use that core or that ROM folder, and no other game's; where two systems'
// games share a stem there, the folder tells them apart. The save folders themselves, and a
// subfolder that names no system's core, engine or ROM folder, hold the files of any game:
// RetroArch shares one file between two games of one stem there.
class GameSaves {
public:
    // A folder that can't be listed holds none.
    static GameSaves read();
    // The files of this stem in the folders that hold the saves of a game in `romFolder`, that
    // no earlier call gave.
    std::vector<GameSave> take(const std::string& romFolder, const std::string& stem);
    // The same files, given or not; none is marked given.
    std::vector<GameSave> find(const std::string& romFolder, const std::string& stem) const;

private:
    void add(const std::string& folder, const std::string& name);
    bool holdsGamesOf(const std::string& folder, const std::string& romFolder) const;

    std::map<std::string, std::vector<GameSave>> byStem_;
    std::set<std::string> given_;  // folder + "/" + name
    // The subfolders that name a system's core, engine or ROM folder: the ROM folders of the
    // systems whose games they hold.
    std::map<std::string, std::set<std::string>> romFoldersOf_;
};

}  // namespace tools
