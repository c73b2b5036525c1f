#pragma once
// Default art names: the public libretro database that holds a system's thumbnails and
// cheat files, chosen by the last part of the system's ROM folder.
#include <map>
#include <string>

namespace library {

// The database name for a folder path: the text after its last '/', ASCII lower-cased, looked
// up in the table; empty when the table has no such folder name. Safe from any thread.
std::string artNameForFolder(const std::string& folder);
// The whole table, folder name (lower case) to database name.
const std::map<std::string, std::string>& artNameTable();
// True when an art name (from the table or systems.ini) can stand as one file or folder name
// in a path: not empty, not "." or "..", and free of '/', '\', control bytes and the bytes
// other file systems refuse (: * ? " < > |). Where it can't, the system has no box art and no
// cheat files.
bool artNameFitsPaths(const std::string& artName);

}  // namespace library
