#pragma once
// The swap of a program update's files, journalled so that a kill at any instant leaves the
// program folder old or new at the next start, never half of each.
//
// Before the first rename, "quorvex-update.qxswap" in the program folder lists every file of
// the swap: its path below the folder and the name its old file is moved aside to ("" for a
// file the update adds). The new content waits beside each target as "<target>.qxtmp". Each
// file is swapped by moving the old one aside and renaming the temporary into place; the
// journal goes once all are in. A swap that fails part-way marks the journal "back" and puts
// every old file back. At start, a journal still there is finished: forward while every file
// not yet swapped still has its temporary, else back. The moved-aside ".qxold" files are
// deleted only when no journal is left (removeOldProgramFiles).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The journal's name in the program folder.
extern const char* const kUpdateSwapJournal;  // "quorvex-update.qxswap"

struct SwapFile {
    std::string rel;    // path below the program folder, '/' between parts
    std::string aside;  // where the old file goes, below the program folder; "" when none
};

// A free name beside `rel` (a path below `folder`) for its old file: "<rel>.qxold", an old file
// of that name deleted first; when that name can't be freed (a folder, or on Windows a running
// program moved aside by an earlier update), "<rel>.<tick>.qxold".
std::string freeAsideName(const std::string& folder, const std::string& rel);

// Swaps the files in order, asking `maySwap` with each index first (false fails that file).
// Returns files.size() when every file is in and the journal is gone; else the index that
// failed, with every old file back and the temporaries removed.
size_t swapUpdateFiles(const std::string& folder, const std::vector<SwapFile>& files,
                       const std::function<bool(size_t)>& maySwap);

enum class SwapRepair {
    none,      // no journal
    finished,  // the swap was completed
    undone,    // the old files were put back
    failed,    // the journal stays: a rename or the journal's own rewrite failed
};

// Start-up: finishes or undoes the swap that a journal in `folder` records.
SwapRepair finishUpdateSwap(const std::string& folder);

// The log line for a repair; "" for none.
const char* swapRepairText(SwapRepair repair);

// Test-only: asked before each change the swap or its repair makes to the file system (the
// journal's writes and removal, each rename and removal), and before each step of a folder swap
// (folder_swap.h); false stops the work at once, as a kill would, and leaves everything as it
// is. Empty to remove.
void setSwapStepHookForTest(std::function<bool()> hook);
// The hook's answer for the next step; true when none is set.
bool swapStepAllowed();

}  // namespace platform
