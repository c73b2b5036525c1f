#pragma once
// Console paths ("sdmc:/...") onto this machine's folders.
#include <cstddef>
#include <string>

namespace platform {

// Fixed during start-up, read without a lock by every thread afterwards.
extern std::string appFolderPath;      // folder of the program file, no trailing '/'
extern std::string dataFolder;         // the folder "sdmc:" stands for, no trailing '/'
extern const std::string coresPrefix;  // "sdmc:/switch/quorvex/cores/"

// Maps a console path to a local one; anything that is not a console path comes back unchanged.
std::string mapPath(const std::string& path);
// A path under coresPrefix to the runner core's program in <app>/cores.
std::string mapCorePath(const std::string& path);
// mapPath, then trailing '/' removed (a lone "/" is kept).
std::string nativePath(const std::string& path);
// The path written with this system's folder separator: on Windows every '/' becomes '\'.
std::string withFolderSeparators(std::string path);
// A path as the user is shown it, on screen and in every message: a console path mapped to its
// folder on this machine, in this system's own form ("C:\Users\...\emulators\pellion\pellion.exe"
// on Windows, never "sdmc:/..."); a trailing separator is kept.
std::string shownPath(const std::string& path);
// True when a local path lies strictly inside the data folder, has no ".." step, and its deepest
// existing ancestor really lies inside the data folder (no symbolic link or junction leads out).
bool isInDataFolder(const std::string& path);
// True when one of the path's parts between this system's separators ('/', and '\' on Windows)
// is exactly "..": the step that climbs. Dots inside a name ("Wait... What.gba", "..hidden")
// climb nowhere.
bool hasParentStep(const std::string& path);
// The physical path of a local path whose tail may not exist yet: its deepest existing
// ancestor resolved with resolvedExistingPath, the missing rest appended; "" when nothing of it
// exists or the missing rest climbs with "..".
std::string physicalPath(const std::string& path);
// True for a full local path of this system: "/..." on Linux; "X:\..." (or "X:/...") and
// "\\server\..." on Windows.
bool isAbsolutePath(const std::string& path);
// Each system's own part of the above. resolvedExistingPath: the path of an existing entry with
// every link (and on Windows every junction) resolved, "" when it doesn't exist (realpath; the
// final path of the opened entry on Windows). pathRootLength: the length of the root that a
// full path begins with ("/"; "C:\" or "\\server\share\"), 0 for any other path.
// samePathText: the first `length` characters of two paths name the same folder (letter case
// ignored on Windows).
std::string resolvedExistingPath(const std::string& path);
size_t pathRootLength(const std::string& path);
bool samePathText(const char* a, const char* b, size_t length);
// A copy of appFolderPath.
std::string appFolder();

// Test-only entry: points the process at a test's own app and data folders.
void platformSetFoldersForTest(const std::string& app, const std::string& data);

}  // namespace platform
