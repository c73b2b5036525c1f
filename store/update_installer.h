#pragma once
// Installs a downloaded program update: the files under the archive's "Quorvex-Halvorn/" top
// folder replace those at the same place in the app folder. Runs on the updater's worker.
//
// A running program file can be renamed on Linux but not opened for writing, and a mapped
// library overwritten in place takes the process down; so no live file is ever written. Every
// changed file is first unpacked beside its target as "<target>.qxtmp" and checked against its
// CRC-32; only when all of them are ready are the old files moved aside as ".qxold" and the new
// ones renamed into place, through the swap journal of platform/update_swap.h: a kill part-way
// is finished or undone by the next start, which deletes the ".qxold" files only then. When a
// step of that second pass fails, the files already swapped are put back, so a failed install
// leaves the old program.
#include <atomic>
#include <functional>
#include <string>

#include "store/zip_reader.h"

namespace store {

// The top folder of the update archive.
extern const char* const updateArchiveTopFolder;  // "Quorvex-Halvorn/"
// Why an archive whose files come to more than storeUnpackLimit() is refused.
extern const char* const updateTooLargeToUnpack;  // "the download is too large to unpack"

// Installs the archive at the local path `archivePath` into the app folder. Passed over are
// unsafe names, links, and the names the installer works with itself (a part ending in ".qxtmp",
// ".qxold" or ".qxswap"); an entry whose place holds a folder fails the install, and so does an
// archive whose entries announce more than storeUnpackLimit() bytes together, before anything
// is unpacked. `progress` goes from 0 to 1 over the entries (1 on success). On failure `error`
// is "can't open the download", "the download is damaged", updateTooLargeToUnpack or "couldn't
// write " and the entry's path below the top folder (or the swap journal's name, when an
// earlier swap's journal can be neither finished nor undone), and the app folder holds what it
// held before.
bool installProgramFiles(const std::string& archivePath, std::string& error,
                         std::atomic<float>& progress);

// Test-only entry: asked with each file's path below the top folder just before the second pass
// swaps it in; false makes that swap fail. Empty to remove.
void setInstallSwapHookForTest(std::function<bool(const std::string&)> hook);

}  // namespace store
