#pragma once
// Whole-folder work: deleting, copying, clearing what an update left behind, finding
// folders and cores, and moving items to the Trash. Nothing here logs or shows a message:
// the callers report the outcome.
//
// Symbolic links are never followed. A tree copy recreates a link only when its target is
// relative and resolves inside the tree being copied; any other link is skipped, so an
// unpacked archive cannot pull outside files into the copy. Only copyTreeCarry, which keeps
// the user's own files in an emulator's folder through its update, recreates every link.
// deleteTree removes a link without entering it.
#include <string>
#include <vector>

namespace platform {

// A file, folder or link at a local path (or a console one), a link not followed.
bool entryExists(const std::string& path);
// A folder, or a link to one, at a local path (or a console one).
bool folderAt(const std::string& path);
// mkdir -p: creates the folder and its missing parents; true when the folder exists at the end.
// In the data folder it makes only what lies below it, never the data folder or its parents anew
// once the start is over.
//
// makeFolderPath, deleteTree and the tree copies make, write and remove nothing in the data
// folder while it isn't here (dataFolderRefusesWrite, data_folder_reach.h): they fail, errno
// ENOENT.
bool makeFolderPath(const std::string& path, unsigned mode);
// Deletes a local folder and everything below it; true when the folder itself was removed.
// The Store's marker of a working folder (kStoreWorkMarker) goes after everything else in its
// folder, so a deletion cut short never leaves a working folder that seems the user's.
bool deleteTree(const std::string& folder);
// Deletes the "*.qxold" files in a local folder and down to 4 levels below it (depth 0 at the top).
void removeOldFiles(const std::string& folder, int depth);
// removeOldFiles on the program's folder from depth 0, after finishUpdateSwap (update_swap.h),
// and the ".qxtmp" files that a killed update left go as well; nothing is deleted while a swap
// journal stays. When that folder is the data folder too (portable mode), the data folder's own
// folders at its top (config, roms, emulators, retroarch, switch) are not entered: the ROM
// folders alone may hold a whole library.
void removeOldProgramFiles(const std::string& appFolder, const std::string& dataFolder);
// Copies a local tree into a local folder (created when missing); never overwrites a file.
void copyTreeKeep(const std::string& source, const std::string& target);
// The first step of a tree copy that failed: the local path it read or wrote, whether it was
// reading that path (a file or folder of the source) or writing it (one of the target), and the
// errno of the refusal (on Windows the one Linux gives for the same cause). An error of 0: none
// failed.
struct TreeFailure {
    std::string path;
    bool reading = false;
    int error = 0;
};
// True, with the refusal as the copy's first failed step, when the data folder refuses a copy to
// the local folder `target`.
bool refusedCopy(const std::string& target, TreeFailure* failure);
// Copies a local tree over a local folder, replacing files through a temporary name; true
// when the source could be listed and every copy below it succeeded, else false with the first
// failed step in `failure` (when given). A link below the target's top stays as it is, and
// nothing is written through it: what the source has under its name is passed over (callers
// that must place all of it ask linksInTheWay first). A folder of the target that its owner
// can't write into is opened for the copy and given its permission bits back afterwards.
bool copyTreeReplace(const std::string& source, const std::string& target,
                     TreeFailure* failure = nullptr);
// Copies an emulator's local folder into a new local folder for its next version, as the user
// left it: each link as the link it is, whatever its target, never followed; each pipe made
// anew; each folder and file with its permission bits (on Windows its attributes). Sockets and
// devices are passed over: a socket is only a name while the program that made it listens, and
// a device takes root to make. True when everything else was copied; a link that can't be made
// again is a failure, never passed over. The first failed step goes into `failure`.
bool copyTreeCarry(const std::string& source, const std::string& target,
                   TreeFailure* failure = nullptr);
// A link of the local folder `target` that stands where the local tree `source` has files to
// put: the link's path below `target` ('/' between parts; "" for `target` itself) and the
// source's files that would go under it, by their paths below `source`.
struct LinkInTheWay {
    std::string rel;
    std::vector<std::string> files;
};
// Every such link, walked without following any; empty when a copy of `source` over `target`
// would place all of its files.
std::vector<LinkInTheWay> linksInTheWay(const std::string& source, const std::string& target);
// The path of a file below a local folder that another program holds open so that the folder
// can't be moved (on Windows, a running emulator's files); "" when none is. On Linux an open
// file never bars a move, and this is always "".
std::string fileHeldOpenIn(const std::string& folder);
// Moves a local file to <path>.qxold (or <path>.<tick>.qxold) before an update replaces it.
void moveAsideForUpdate(const std::string& path);
// The local folder (this one or one down to 4 levels below it) that holds relativeFile as a
// file, depth-first in listing order; "" when none does.
std::string findFolderWithFile(const std::string& folder, const std::string& relativeFile,
                               int depth);
// findFolderWithFile from depth 0, on a console or local folder.
std::string findFolderContaining(const std::string& folder, const std::string& relativeName);
// deleteTree on a console path, only when it lies strictly inside the data folder.
void deleteTreeInData(const std::string& path);
// Local path of a libretro core: our Pellion cores, then RetroArch's, then Debian's; or "".
std::string findCoreDll(const std::string& core);
// copyTreeReplace from a console or local source to a console target, parents created.
bool copyTree(const std::string& source, const std::string& target);
// Leaves a local tree (an unpacked download) holding only folders and regular files: links,
// devices, pipes and sockets below it are removed, never followed, and each file keeps at most
// its 0755 permission bits (no set-id bit). The sum of the file sizes, or -1 when the top
// can't be listed.
long long pruneToPlainTree(const std::string& folder);
// Moves an item strictly inside the data folder (console path) to the Trash.
bool recycleInData(const std::string& path);
// driveHasTrash of an item (console or local path): false when its drive keeps no Trash.
bool dataDriveHasTrash(const std::string& path);
// Test-only: `check` answers dataDriveHasTrash in place of driveHasTrash; null restores it.
void setDriveTrashCheckForTest(bool (*check)(const std::string& localPath));
// Moves a console or absolute local path to the Trash; never the root, never a path with a ".."
// step.
bool recyclePath(const std::string& path);

}  // namespace platform
