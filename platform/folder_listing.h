#pragma once
// The entries of one folder with their kind, read without following any link: every walk of
// a tree (folder_trees.h) lists its folders through this.
#include <string>
#include <vector>

namespace platform {

enum class EntryKind { Folder, File, Link, Other };

struct FolderEntry {
    std::string name;
    EntryKind kind;  // Other: a socket, a pipe or a device
};

// The entries of a folder (without "." and ".."), in the order the file system gives them;
// false when the folder can't be listed. A symbolic link (on Windows any reparse point: a link
// or a junction) is a Link, never followed. The folder itself may be a link only at the top of
// a walk (`top`), where the caller named it; below the top a folder swapped for a link is not
// entered.
bool listFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries, bool top);

// Moves the Store's working-folder marker (kStoreWorkMarker) to the end of a listing, for the
// deletions that must remove it after everything else.
void putStoreMarkerLast(std::vector<FolderEntry>& entries);

}  // namespace platform
