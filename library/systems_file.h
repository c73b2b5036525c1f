#pragma once
// systems.ini: one system per line, '|'-separated fields followed by key=value options:
//   name | ROM folder | emulator | extensions [| argument mode [| colour [| art name or option
//   [| options...]]]]
#include <string>
#include <vector>

#include "library/system.h"

namespace library {

// The systems of systems.ini in file order, each with its ROM folder scanned; a missing or
// unreadable file gives none.
std::vector<System> loadSystems();
// One line of the file into system (which should hold the defaults). False for a comment,
// an empty line or a line with fewer than four fields; system may then be partly filled.
bool parseSystemLine(const std::string& line, System& system);

}  // namespace library
