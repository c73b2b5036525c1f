#pragma once
// The records of the game library: a system of systems.ini (or a collection) and its games.
#include <cstdint>
#include <string>
#include <vector>

#include "library/colour_text.h"

namespace library {

// One game of a system or collection.
struct Game {
    std::string file;    // path relative to the system's ROM folder, '/' between folders
    std::string title;   // the last path part without its last extension
    int32_t system = 0;  // index of the game's own system; kept when copied into a collection
};

constexpr uint32_t kDefaultSystemColour = packColour(70, 90, 160, 255);

// One system of systems.ini, or one collection.
struct System {
    std::string name;
    std::string romFolder;                  // "sdmc:/" path of the folder that holds the games
    std::string emulator;                   // default emulator, in the "sdmc:/" form or local
    std::string artName;                    // box-art and cheat database name
    std::vector<std::string> extensions;    // lower case, without the dot
    std::vector<std::string> alternatives;  // other emulators, in file order
    std::vector<std::string> altArgs;       // extra arguments per alternative, by position
    std::vector<std::string> altModes;      // argument mode per alternative, by position
    std::string clock;                      // lower-cased clock profile key
    std::string args;                       // extra arguments for the default emulator
    std::string core;                       // ';'-separated runner core names
    bool passGame = true;                   // the game is handed to the emulator at all
    std::string argMode = "rom";            // "rom", "name" or "id"
    std::string inside;                     // path appended to a game folder's path
    bool flatScan = false;                  // the scan does not enter subfolders
    int scanMode = 0;                       // 0 automatic, 1 flat, 2 deep
    bool isCollection = false;
    uint32_t colour = kDefaultSystemColour;  // packed 0xAABBGGRR
    std::vector<Game> games;                 // sorted by the scan
    bool installed = false;                  // an emulator for the system exists
    bool scanCut = false;     // the scan ran out of its entry budget: games past it are not listed
    std::string missingCore;  // first core, when the emulator has none of them
    int selected = 0;         // index of the selected game in games
    int lastPlayedGame = -1;  // a collection's: index in games of the one played last; -1 none
};

}  // namespace library
