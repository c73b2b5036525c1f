#pragma once
// A system's ROM folder into its sorted list of games, and whether the system is installed.
#include <cstddef>
#include <string>
#include <unordered_set>

#include "library/system.h"

namespace library {

// Empties system.games, decides system.installed from the emulator, its cores and the
// alternatives, scans the ROM folder (index becomes every game's system) and sorts the games.
// selected is kept within the new list.
void scanSystem(System& system, int index);
// scanSystem on every system, its position being its index. The folders are scanned
// kScanThreads at a time: a scan waits mostly on the file system and touches only its own
// system, so side by side they take a fraction of the time one after another takes.
void scanSystems(std::vector<System>& systems);

// A game's title from its file name: the name up to its last '.', without the blanks at either
// end (a name of blanks alone keeps them, so that no title is empty).
std::string titleOfFileName(const std::string& name);
// Lower-cased titles byte by byte (ASCII letters only), equal titles by file with case.
bool titleThenFileLess(const Game& a, const Game& b);
// The same without the tie-break on the file.
bool titleLess(const Game& a, const Game& b);

// Lower-cased file names that a disc sheet hides.
using HideList = std::unordered_set<std::string>;
// Adds the files that the sheet at path names ("m3u", "cue" or "gdi" as extension) to hide.
// Sheets above 256 KiB, anything but a regular file (a FIFO, a device, a link to one) and files
// that can't be examined add nothing.
void readDiscSheet(const std::string& path, const std::string& extension, HideList& hide);
// The name as a sheet gives it, reduced to its last path part and lower-cased.
void addReferencedFile(HideList& hide, const std::string& name);

// Every folder level of one scan shares this many directory entries ("." and ".." count); the
// log names the folder where a scan ran out of them, and the system's scanCut says it did. Each
// real folder is walked once, however many links lead to it.
inline constexpr int kScanEntryBudget = 50000;
// Games lie at most this many folder levels below the ROM folder.
inline constexpr int kScanDepth = 4;
// ROM folders that scanSystems scans at the same time.
inline constexpr size_t kScanThreads = 8;
// Larger disc sheets are not read.
inline constexpr long kDiscSheetLimit = 262144;

}  // namespace library
