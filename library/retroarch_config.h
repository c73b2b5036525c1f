#pragma once
// The RetroArch settings of ours that the shipped RetroArch systems add to the user's own with
// --appendconfig: the save and state folders in the data folder.
#include <string>
#include <vector>

#include "library/system.h"

namespace library {

// The settings file's text for a data folder whose RetroArch saves and states lie in the local
// folders `saves` and `states`; "" when a folder's path can't be written as a RetroArch value
// (it holds a '"' or a line break).
std::string retroArchConfigText(const std::string& saves, const std::string& states);

// At start and before every launch: creates the saves and states folders, and writes
// kRetroArchConfigFile whole when it is missing or is the program's own text for the folders of
// the data folder at another path (a stick mounted elsewhere, another drive letter), so that
// RetroArch is handed the data folder where it is now. Any other text is the user's edit and
// stays as it is, as does a file that can't be read.
void writeRetroArchConfig();

// Once, at start: the saves and states that the Store's RetroArch kept beside its program
// (kStoreRetroArchSavesFolder, kStoreRetroArchStatesFolder) move into the data folder's, with
// their core's and content folder's subfolders (both levels of RetroArch's sorting), as soon as
// every system of `systems` that starts it adds the settings file. Nothing is written over: a file
// whose name is taken there stays where it is (the renames, the backups and the cloud saves take it
// from there), and is logged. kStoreRetroArchSavesMovedFile then tells the next starts it was done.
void moveStoreRetroArchSaves(const std::vector<System>& systems);

}  // namespace library
