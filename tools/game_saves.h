#pragma once
// The saves and save states that the emulators keep in the program's save folders under a
// game's file name: what a rename of the game takes along.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/retroarch_core_names.h"
#include "library/system.h"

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
// RetroArch may sort a game's files into a subfolder named after its core ("saves/Gambatte"),
// after the game's own folder ("saves/gbc"), or both ("saves/gbc/Gambatte"); the runner and the
// engines into one named after the core or the engine. A core's folder bears the core's own
// name or RetroArch's for it (library::RetroArchCoreNames). It holds the files of the games
// that core runs: those of the systems (systems.ini) whose first core it is, and another game
// only where the core is chosen for it (its emulator, Y on the game) or its journal shows it ran
// there. A content folder holds the files of the games of that folder. The save folders
// themselves, and a subfolder that names no core or engine known here and no system's ROM
// folder, hold the files of any game: RetroArch shares one file between two games of one stem
// there.
class GameSaves {
public:
    // The folders, the systems, RetroArch's names for the cores, and the games' chosen
    // emulators as library.tsv holds them. A folder that can't be listed holds none.
    static GameSaves read();
    // The files in the folders that hold the saves of the game `file` of `romFolder` (the file
    // name it has now, whose stem the files bear, and under whose key its choice and its
    // journal stand), that no earlier call gave.
    std::vector<GameSave> take(const std::string& romFolder, const std::string& file);
    // Every file of the folders that bears this stem, whichever game's it is, given or not.
    std::vector<GameSave> named(const std::string& stem) const;

private:
    // Where a file lies below its save folder, by the folder keys of the subfolders: at the top
    // (both empty), in a subfolder (`inner` empty), or in a content folder's core folder.
    struct Place {
        std::string outer;
        std::string inner;
    };
    // The folder keys of a game's content folder and of the cores it runs.
    struct GameFolders {
        std::string content;
        std::set<std::string> cores;
    };

    void add(const std::string& folder, const std::string& name, const Place& place);
    void addCoreKeys(const std::string& core, std::set<std::string>& keys) const;
    GameFolders foldersOf(const std::string& romFolder, const std::string& file) const;
    bool holds(const Place& place, const GameFolders& game) const;

    std::map<std::string, std::vector<GameSave>> byStem_;
    std::map<std::string, Place> places_;  // by folder
    std::set<std::string> given_;          // folder + "/" + name
    std::vector<library::System> systems_;
    library::RetroArchCoreNames coreNames_;
    // The records of the games whose emulator was ever chosen.
    std::map<std::string, library::LibraryEntry> chosen_;
    // The folder keys of every core and engine known here, and of the systems' ROM folders.
    std::set<std::string> coreKeys_;
    std::set<std::string> contentKeys_;
};

}  // namespace tools
