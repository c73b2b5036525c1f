#pragma once
// Reading zip archives on disk (PKWARE layout, no ZIP64, no encryption): the central directory
// and one entry at a time, each checked against its size and CRC-32. Shared by the store's
// installer and the program update.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace store {

// One central directory entry of an archive on disk.
struct ZipFileEntry {
    std::string name;     // in UTF-8 (see readZipDirectory)
    uint16_t method = 0;  // 0 stored, 8 deflate; others are not extracted
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localHeaderOffset = 0;
    uint16_t madeBy = 0;              // "version made by": the high byte 3 means Unix
    uint32_t externalAttributes = 0;  // for Unix-made entries the file mode in the high 16 bits
};

// Appends one entry per central directory header of the archive `file` (opened "rb"), in
// directory order; true when the directory was found and read (a header without its signature
// ends the walk early, with true). Names come in UTF-8: flagged UTF-8 names as stored, others
// from their Info-ZIP Unicode Path field, as stored when they are valid UTF-8, else read as
// code page 437.
bool readZipDirectory(FILE* file, std::vector<ZipFileEntry>& entries);

enum class ZipExtract {
    Done,
    Unsupported,  // a compression method other than stored or deflate
    Damaged,      // the data runs past the archive, inflates wrongly or misses its size or CRC
    NotWritten,   // the temporary file couldn't be created or written
};

// Unpacks one entry into a new file `temporaryPath` with permission bits `mode`; Done when that
// file now holds exactly the entry's data (CRC-32 matched, no more than the entry's size). On
// any other outcome the temporary file is removed. The parent folder must exist.
ZipExtract extractToTemporary(FILE* file, const ZipFileEntry& entry,
                              const std::string& temporaryPath, unsigned mode);

// CRC-32 of a whole local file; false only when it can't be opened.
bool fileCrc32(const std::string& path, uint32_t& crc);

// An entry name that stays inside the folder it is unpacked into: not empty, relative, with no
// ".." step, ':', '\' or NUL byte.
bool isSafeArchivePath(const std::string& name);
// The entry's Unix file mode when a Unix system made it, else 0.
unsigned unixModeOf(const ZipFileEntry& entry);
// A symbolic-link entry: never created, since it could point a file anywhere on the machine.
bool isLinkEntry(const ZipFileEntry& entry);

}  // namespace store
