#pragma once
// The user's Trash in the freedesktop.org layout (version 1.0), so that file
// managers and trash-cli can list and restore what Quorvex put there.
#include <string>

namespace platform {

// Moves a file, folder or link (an absolute local path) into the Trash: the home trash
// ${XDG_DATA_HOME:-~/.local/share}/Trash, or the .Trash-<uid> folder at the top of the item's
// own file system when it lies on another one. False, with the item left where it was, when
// neither works: an item is never deleted for good instead.
bool moveToTrash(const std::string& path);
// False when the drive (file system) that holds the item (an absolute local path) keeps no Trash
// that moveToTrash could move it to, so that every try would fail: on Linux the home trash lies
// on another file system and the item's own has no .Trash-<uid> of ours, nor can one be made;
// on Windows a drive without a Recycle Bin (removable, network, CD) or whose Recycle Bin is
// turned off. True otherwise, also where a move may still fail for another reason.
bool driveHasTrash(const std::string& path);
// ${XDG_DATA_HOME:-$HOME/.local/share}/Trash, or "" when no home folder is known.
std::string homeTrashFolder();
// A path as the Path key of a .trashinfo file holds it: bytes other than letters, digits,
// "-_.~" and '/' as %XX.
std::string percentEncodePath(const std::string& path);

}  // namespace platform
