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

// At start: writes kRetroArchConfigFile whole when it is missing, and creates the saves and
// states folders. A file that exists is the user's to edit and stays as it is.
void seedRetroArchConfig();

// Once, at start: the saves and states that the Store's RetroArch kept beside its program
// (kStoreRetroArchSavesFolder, kStoreRetroArchStatesFolder) move into the data folder's, with
// their core's or content folder's subfolder, as soon as every system of `systems` that starts
// it adds the settings file. Nothing is written over: a file whose name is taken there stays
// where it is (the renames, the backups and the cloud saves take it from there), and is
// logged. kStoreRetroArchSavesMovedFile then tells the next starts it was done.
void moveStoreRetroArchSaves(const std::vector<System>& systems);

}  // namespace library
