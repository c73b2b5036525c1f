#pragma once
// A folder replaced whole, so that a kill at any instant leaves the old folder or the new one,
// never a mix: the new content is made in full beside it, in "<parent>/.<name>.qxnew"; then the
// old folder is renamed to "<parent>/.<name>.qxprev", the new one renamed into its place, and
// the old one deleted. The working names begin with a '.', which the names of the folders
// swapped this way (the Store's module folders) never do.
#include <string>

namespace platform {

// The working names beside a local folder.
std::string freshFolderFor(const std::string& folder);
std::string previousFolderFor(const std::string& folder);

// Makes freshFolderFor(folder) anew: a copy of the folder as the user left it (when there is
// one; copyTreeCarry), then `source` copied over it, the user's links kept. True when every copy
// succeeded; false with the fresh folder deleted.
bool prepareFreshFolder(const std::string& source, const std::string& folder);
// Puts the prepared fresh folder in the folder's place and deletes the old one. False, with
// the old folder in place and the fresh one deleted, when a rename fails (on Windows, a file
// open in the folder bars it).
bool swapFolderIn(const std::string& folder);
// Finishes or undoes what a kill left of a swap of `folder`: a fresh folder goes (its copy may
// be partial); the old one goes back in place when the folder is missing, else it goes too.
void finishFolderSwap(const std::string& folder);
// finishFolderSwap for every working name in the local folder `parent`.
void finishFolderSwaps(const std::string& parent);
// Start-up's repair of what killed Store installs left: finishFolderSwaps in the emulators
// folder, and every working folder in the Store's working place (one that holds the
// kStoreWorkMarker file) deleted; its files, the kept 7-Zip extractor, and folders of the
// user's stay. No install owns one then: the start holds the data folder (claimDataFolder), so
// none runs before its own Store does.
void repairStoreInstalls();

}  // namespace platform
