#pragma once
// Whether the data folder is there, and which of the program's own files this run found there.
// A file that this run found and that is gone now, and any file of a data folder that is gone (a
// drive unplugged, a network share dropped, the folder moved away), was taken away: it is not a
// file that was never made, and its owner takes it as a file that can't be read, writing nothing
// in its place until it is back.
#include <cstddef>
#include <string>

#include "platform/instance_lock.h"

namespace platform {

// Start-up: makes the data folder with its parents. When it can't be made, remembers why and
// writes "Quorvex's data folder can't be made: <folder> (<why>)" to standard error, since no
// log can be opened there; the session then shows the same. False in that case.
bool makeDataFolder();
// errno of the data folder that start-up couldn't make; 0 once it is there.
int dataFolderMakeError();
// "The data folder can't be made: <folder> (<why>)", or empty when it was made.
std::string dataFolderMakeText();

// Start-up, once the data folder is claimed: reads the data folder's mark (kDataFolderMarkFile),
// writing a new one when none is there, and takes the folder's identity (folder_identity.h),
// which stands alone for a data folder that can't be written. From then on the data folder is
// here only while the folder at its path is this one, and nothing is made or written in its place
// while it isn't (dataFolderRefusesWrite).
void markDataFolder();

// Whether the folder at the data folder's path is the one this run uses. After markDataFolder:
// here when the folder there holds this run's mark, or (its mark gone, or none could be written)
// is the very folder of the start; anotherInstall when it holds another mark, or no mark but the
// program's config folder; away otherwise. A folder of this run's that isn't the one its last
// claim took (its instance locks lie on other files than those at their paths now, or the folder
// itself is another) is returned: it went and came back, as a stick pulled and plugged back
// between two looks, whose files are new. Before markDataFolder, and when the start found no
// data folder to mark: here whenever a folder stands at the path. One small read and a few
// stats: cheap enough for a look each second and for each use of an own file.
enum class DataFolderPresence {
    here,            // the folder this run read (or none is set: a test of its own files)
    away,            // nothing there, or a folder that isn't this run's (an empty mount point)
    anotherInstall,  // another Quorvex data folder stands at the path
    returned,        // this run's, put back since the last claim: to be claimed and read again
};
DataFolderPresence dataFolderPresence();
// The data folder is here (dataFolderPresence() == here) and this run holds it: not while the
// last reclaim found it held elsewhere.
bool dataFolderReachable();
// Once the data folder is back (or put back since the last claim), and at each look while
// another launcher holds it: takes its instance locks again, as the ones taken before may lie on
// files that went away. taken, or why not: heldElsewhere when another launcher holds the folder
// now, unavailable when neither lock can be taken; then nothing is written there
// (dataFolderHeldElsewhere) until a later call takes them: this run doesn't fight the other one,
// and takes the folder once that one has gone.
InstanceLock reclaimDataFolder();
// The last reclaim found the data folder held by another launcher, or couldn't take its locks.
bool dataFolderHeldElsewhere();

// A file (console or local path) of the data folder while that isn't this run's: gone, another
// install in its place, or held by another launcher. Such a file is neither read nor written:
// the whole-file reads answer it as one that isn't there (goneSinceFound then holds), and the
// saves of the records and the settings leave it alone.
bool outOfReach(const std::string& path);

// For the file shims and the folder makers: true, with errno ENOENT (as for a folder that isn't
// there, which callers already take as a failed save), when `path` (console or local) is the data
// folder or lies in it, after markDataFolder, while the data folder isn't here: whatever were made
// there would land in an empty mount point, on the disk beneath or in another install.
bool dataFolderRefusesWrite(const std::string& path);
// The length of the data folder's text that a local `path` begins with when the path is the data
// folder or lies in it, after markDataFolder; 0 otherwise. A folder maker makes only what lies
// below it: never the data folder or its parents anew once the start is over.
size_t dataFolderPrefixLength(const std::string& path);

// A file of the program's own (console or local path) was found in this run; one that the
// program removes or moves away itself is forgotten again (the file shims do it).
void noteFoundThisRun(const std::string& path);
void forgetFoundThisRun(const std::string& path);
// For a file that isn't there: true when it was taken away rather than never made, as it was
// found earlier in this run or lies in a data folder that can't be reached now.
bool goneSinceFound(const std::string& path);
// The path (console or local) names a file below the data folder's path, by its text alone:
// also while the folder isn't there.
bool belowDataFolderPath(const std::string& path);

// Test-only entry: forgets every file found so far, as a new run of the program would.
void forgetFilesFoundForTest();

}  // namespace platform
