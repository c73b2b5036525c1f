#pragma once
// Installs a downloaded program update: the files under the archive's "Quorvex-Halvorn/" top
// folder replace those at the same place in the app folder. Runs on the updater's worker.
//
// A running program file can be renamed on Linux but not opened for writing, and a mapped
// library overwritten in place takes the process down; so no live file is ever written. Every
// changed file is first unpacked beside its target as "<target>.qxtmp" and checked against its
// CRC-32; only when all of them are ready are the old files moved aside as ".qxold" (the next
// start deletes those) and the new ones renamed into place. When a step of that second pass
// fails, the files already swapped are put back, so a failed install leaves the old program.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One central directory entry of an archive on disk.
struct ZipFileEntry {
    std::string name;     // as stored: bytes as they are, '/' separators
    uint16_t method = 0;  // 0 stored, 8 deflate; others are not extracted
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localHeaderOffset = 0;
    uint16_t madeBy = 0;              // "version made by": the high byte 3 means Unix
    uint32_t externalAttributes = 0;  // for Unix-made entries the file mode in the high 16 bits
};

// The top folder of the update archive.
extern const char* const updateArchiveTopFolder;  // "Quorvex-Halvorn/"

// Installs the archive at the local path `archivePath` into the app folder. Passed over are
// unsafe names, links, and the names the installer works with itself (a part ending in ".qxtmp"
// or ".qxold"); an entry whose place holds a folder fails the install. `progress` goes from 0
// to 1 over the entries (1 on success). On failure `error` is "can't open the download",
// "the download is damaged" or "couldn't write " and the entry's path below the top folder, and
// the app folder holds what it held before.
bool installProgramFiles(const std::string& archivePath, std::string& error,
                         std::atomic<float>& progress);

// Appends one entry per central directory header of the archive `file` (opened "rb"), in
// directory order; true when the directory was found and read (a header without its signature
// ends the walk early, with true).
bool readZipDirectory(FILE* file, std::vector<ZipFileEntry>& entries);

// Unpacks one entry into a new file `temporaryPath` with permission bits `mode`; true when that
// file now holds exactly the entry's data (CRC-32 matched, no more than the entry's size). On
// failure the temporary file is removed. The parent folder must exist.
bool extractToTemporary(FILE* file, const ZipFileEntry& entry, const std::string& temporaryPath,
                        unsigned mode);

// CRC-32 of a whole local file; false only when it can't be opened.
bool fileCrc32(const std::string& path, uint32_t& crc);

// Test-only entry: asked with each file's path below the top folder just before the second pass
// swaps it in; false makes that swap fail. Empty to remove.
void setInstallSwapHookForTest(std::function<bool(const std::string&)> hook);
