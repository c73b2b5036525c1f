#pragma once
// Listing what lies below a data folder: the backups and the cloud saves walk the same trees.
#include <string>
#include <vector>

namespace platform {

// How far below its folder listFilesRecursive goes: the files of a folder this many levels down
// are listed, its subfolders are not.
inline constexpr int kDeepestWalkedLevel = 64;

// The entry names of a folder (an sdmc:/ or local path) in listing order, without "." and "..";
// empty when the folder can't be listed.
std::vector<std::string> folderEntryNames(const std::string& folder);

// Appends to `out` (never cleared) every regular file of at most 64 MiB below `folder` (an
// sdmc:/ path without a trailing '/'), depth-first in listing order, except names ending in
// ".tmp" or ".part". A missing folder adds nothing. Only what really lies inside the data
// folder is listed: links to folders below `folder` are not followed, links to files only when
// the file is inside the data folder, a `folder` that leads out of it gives nothing. Folders
// more than kDeepestWalkedLevel levels below `folder` are passed over, with one log line for
// the walk, which so also ends in a folder that a bind mount makes its own ancestor. Only
// `folder` itself is resolved: below it each folder is listed once by name and each file's
// status read once, so the cost is linear in the entries visited. Returns how many folders
// were passed over (those one level below the deepest walked level), for the messages that
// would otherwise tell a partial walk as a whole one.
int listFilesRecursive(const std::string& folder, std::vector<std::string>& out);
// What a walk's passed-over folders mean to the user: "1 folder more than 64 levels deep was
// left out"; empty for none.
std::string foldersLeftOutWords(int count);

}  // namespace platform
