#pragma once
// systems.ini: one system per line, '|'-separated fields followed by key=value options:
//   name | ROM folder | emulator | extensions [| argument mode [| colour [| art name or option
//   [| options...]]]]
#include <cstddef>
#include <string>
#include <vector>

#include "library/system.h"

namespace library {

// Bounds on what systems.ini is read for. A real list has a few dozen systems; a file of
// hundreds of thousands of lines, each a system and a ROM folder, would stall the start.
inline constexpr size_t kMaxSystems = 500;
// A longer line is passed over as no system.
inline constexpr size_t kMaxSystemsLineBytes = 4096;
// kMaxSystems lines of kMaxSystemsLineBytes: a larger file is read for its first systems, but
// the start-up merge leaves it as it is.
inline constexpr size_t kMaxSystemsFileBytes = kMaxSystems * kMaxSystemsLineBytes;
// A file larger still (sixteen times that, comments and all) is not read at all, as one that
// can't be read.
inline constexpr size_t kMaxSystemsReadBytes = 16 * kMaxSystemsFileBytes;

// The systems of systems.ini in file order, each with its ROM folder scanned; a missing or
// unreadable file gives none. At most kMaxSystems: when the file lists more, the rest are left
// out, a log line says so and `tooMany` (when given) is set. `readError` (when given) gets the
// errno of a file that is there but can't be read, 0 otherwise.
std::vector<System> loadSystems(bool* tooMany = nullptr, int* readError = nullptr);
// The systems as loadSystems gives them, without their games: no ROM folder is read.
std::vector<System> readSystems(bool* tooMany = nullptr, int* readError = nullptr);
// One line of the file into system (which should hold the defaults). False for a comment,
// an empty line or a line with fewer than four fields; system may then be partly filled.
bool parseSystemLine(const std::string& line, System& system);

}  // namespace library
