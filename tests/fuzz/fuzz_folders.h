#pragma once
// What the fuzz targets share: a private app and data folder for the whole run, removed when
// the program ends, and a check that stops the run when a property fails.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qxfuzz {

// <temp>/app and <temp>/data, created on the first call, with the platform layer pointed at
// them for the rest of the run.
const std::string& appFolder();
const std::string& dataFolder();
// Replaces the file at `relative` below the data folder with the bytes, folders created.
void writeDataFile(const std::string& relative, const std::string& bytes);
// Empties a folder below the data or app folder (the folder itself stays).
void emptyFolder(const std::string& folder);
// Aborts with the message when `holds` is false, so the fuzzer keeps the input.
void check(bool holds, const char* what);

}  // namespace qxfuzz
