#pragma once
// Whether the data folder is there, and which of the program's own files this run found there.
// A file that this run found and that is gone now, and any file of a data folder that is gone (a
// drive unplugged, a network share dropped, the folder moved away), was taken away: it is not a
// file that was never made, and its owner takes it as a file that can't be read, writing nothing
// in its place until it is back.
#include <string>

namespace platform {

// Start-up: makes the data folder with its parents. When it can't be made, remembers why and
// writes "Quorvex's data folder can't be made: <folder> (<why>)" to standard error, since no
// log can be opened there; the session then shows the same. False in that case.
bool makeDataFolder();
// errno of the data folder that start-up couldn't make; 0 once it is there.
int dataFolderMakeError();
// "The data folder can't be made: <folder> (<why>)", or empty when it was made.
std::string dataFolderMakeText();

// The data folder is a folder now. True while none is set (a test of its own files).
bool dataFolderReachable();

// A file of the program's own (console or local path) was found in this run; one that the
// program removes or moves away itself is forgotten again (the file shims do it).
void noteFoundThisRun(const std::string& path);
void forgetFoundThisRun(const std::string& path);
// For a file that isn't there: true when it was taken away rather than never made, as it was
// found earlier in this run or lies in a data folder that can't be reached now.
bool goneSinceFound(const std::string& path);

// Test-only entry: forgets every file found so far, as a new run of the program would.
void forgetFilesFoundForTest();

}  // namespace platform
