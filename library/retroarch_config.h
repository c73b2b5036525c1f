#pragma once
// The RetroArch settings of ours that the shipped RetroArch systems add to the user's own with
// --appendconfig: the save and state folders in the data folder.
#include <string>

namespace library {

// The settings file's text for a data folder whose RetroArch saves and states lie in the local
// folders `saves` and `states`; "" when a folder's path can't be written as a RetroArch value
// (it holds a '"' or a line break).
std::string retroArchConfigText(const std::string& saves, const std::string& states);

// At start: writes kRetroArchConfigFile whole when it is missing, and creates the saves and
// states folders. A file that exists is the user's to edit and stays as it is.
void seedRetroArchConfig();

}  // namespace library
