#pragma once
// What identifies a game file against a DAT entry: the CRC-32 of a plain file, or the CRC-32
// and size of a zip's first file as its central directory records them.
#include <atomic>
#include <cstdint>
#include <string>

namespace tools {

// CRC-32 (zlib's, the ISO-HDLC polynomial) of a whole file, read in 1 MiB blocks. False when
// the file can't be read, or when `cancel` is found set after a block.
bool fileCrc32(const std::string& path, uint32_t& crc, const std::atomic<bool>* cancel = nullptr);

// The CRC-32 and uncompressed size of the first entry of a zip that is not a folder, from the
// central directory only (never the compressed data). False when the file is no readable zip
// or holds no such entry.
bool firstZipEntry(const std::string& path, uint32_t& crc, int64_t& size);

}  // namespace tools
