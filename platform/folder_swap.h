#pragma once
// A folder replaced whole, so that a kill at any instant leaves the old folder or the new one,
// never a mix: the new content is made in full beside it, in "<parent>/.<name>.qxnew"; then the
// old folder is renamed to "<parent>/.<name>.qxprev", the new one renamed into its place, and
// the old one deleted. The working names begin with a '.', which the names of the folders
// swapped this way (the Store's module folders) never do.
//
// Both working folders carry the Store's marker (kStoreWorkMarker) for as long as they hold
// those names: the fresh one from its making, the old one from just before its move. Only a
// folder that carries it is ever deleted or moved back; a folder of the user's under a working
// name is left as it is, and stops the swap.
#include <string>

#include "platform/folder_trees.h"

namespace platform {

// The working names beside a local folder.
std::string freshFolderFor(const std::string& folder);
std::string previousFolderFor(const std::string& folder);

// A folder (not a link) with the marker, a plain file, at its top.
bool isStoreWorkingFolder(const std::string& folder);
// True when something without the marker (a folder, a file or a link: the user's) has the
// local path; it is logged by its path and left as it is.
bool leftAsTheUsers(const std::string& path);
// Creates the local folder and its parents, marked as a working folder; false with the errno of
// the refused step in `error`.
bool makeStoreWorkingFolder(const std::string& folder, int& error);
// Deletes a local working folder, its marker last; a folder without the marker stays. True
// when it is gone.
bool deleteStoreWorkingFolder(const std::string& folder);

// Makes freshFolderFor(folder) anew: a copy of the folder as the user left it (when there is
// one; copyTreeCarry), then `source` copied over it, the user's links kept. True when every copy
// succeeded; false with the fresh folder deleted and the first failed step in `failure` (when
// given): a folder of the user's under the fresh name gives EEXIST and that folder's path.
bool prepareFreshFolder(const std::string& source, const std::string& folder,
                        TreeFailure* failure = nullptr);
// Puts the prepared fresh folder in the folder's place and deletes the old one. False, with
// the old folder in place and the fresh one deleted, when a step fails; `failure` then holds
// it: EEXIST for a folder of the user's under the old one's working name, and on Windows EBUSY
// with the file another program holds open in the folder, which bars its move.
bool swapFolderIn(const std::string& folder, TreeFailure* failure = nullptr);
// Finishes or undoes what a kill left of a swap of `folder`: a fresh folder goes (its copy may
// be partial); the old one goes back in place when the folder is missing, else it goes too.
// Working names without the marker are logged and left.
void finishFolderSwap(const std::string& folder);
// finishFolderSwap for every working name in the local folder `parent`, and for every folder
// there that still carries the marker (a kill came just after its swap).
void finishFolderSwaps(const std::string& parent);
// Start-up's repair of what killed Store installs left: finishFolderSwaps in the emulators
// folder, and every working folder in the Store's working place deleted; its files, the kept
// 7-Zip extractor, and folders of the user's stay (the folders are logged). No install owns
// one then: the start holds the data folder (claimDataFolder), so none runs before its own
// Store does.
void repairStoreInstalls();

}  // namespace platform
