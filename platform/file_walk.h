#pragma once
// Listing what lies below a data folder: the backups and the cloud saves walk the same trees.
#include <string>
#include <vector>

namespace platform {

// The entry names of a folder (an sdmc:/ or local path) in listing order, without "." and "..";
// empty when the folder can't be listed.
std::vector<std::string> folderEntryNames(const std::string& folder);

// Appends to `out` (never cleared) every regular file of at most 64 MiB below `folder` (an
// sdmc:/ path without a trailing '/'), depth-first in listing order, except names ending in
// ".tmp" or ".part". A missing folder adds nothing. Only what really lies inside the data
// folder is listed: links to folders below `folder` are not followed, links to files only when
// the file is inside the data folder, a `folder` that leads out of it gives nothing; each real
// folder is walked once.
void listFilesRecursive(const std::string& folder, std::vector<std::string>& out);

}  // namespace platform
