/*
 * Gets the CRC-32 of a game file in two independent ways. A plain file is read through in blocks,
 * with zlib carrying the running value from one to the next. A zip is not unpacked: its end
 * record, searched for from the back, gives the place of the central directory, whose headers are
 * walked until one names a file. Results are set only on success.
 */
#include "tools/game_file_crc.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/file_shims.h"
#include "platform/whole_file.h"

namespace tools {

namespace {

const size_t crcBlockBytes = 1048576;
// The end record (22 bytes) plus the longest comment it can carry.
const int64_t zipTailBytes = 65558;
const uint32_t endRecordSignature = 0x06054b50;
const uint32_t centralHeaderSignature = 0x02014b50;

using File = platform::FileHandle;

uint32_t u16At(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

// The top byte is cast first, because shifting an int of 128 or more left by 24 would reach the
// sign bit.
uint32_t u32At(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

bool fileCrc32(const std::string& path, uint32_t& crc, const std::atomic<bool>* cancel) {
    File file(platform::openRegularFile(path.c_str()));
    if (!file) return false;
    std::vector<unsigned char> block(crcBlockBytes);
    uLong value = crc32(0L, Z_NULL, 0);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        value = crc32(value, block.data(), static_cast<uInt>(got));
        // Looked at after each block, the last included, so a cancel set by then gives false even
        // when the whole file was read.
        if (cancel && cancel->load()) return false;
    }
    if (std::ferror(file.get())) return false;
    crc = static_cast<uint32_t>(value);
    return true;
}

bool firstZipEntry(const std::string& path, uint32_t& crc, int64_t& size) {
    File file(platform::openRegularFile(path.c_str()));
    if (!file) return false;
    if (fseeko(file.get(), 0, SEEK_END) != 0) return false;
    const int64_t fileSize = ftello(file.get());
    if (fileSize < 0) return false;
    const int64_t tailSize = std::min(fileSize, zipTailBytes);
    std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
    if (fseeko(file.get(), fileSize - tailSize, SEEK_SET) != 0) return false;
    if (std::fread(tail.data(), 1, tail.size(), file.get()) != tail.size()) return false;
    if (tail.size() < 22) return false;

    const unsigned char* record = nullptr;
    // Goes backwards, so the signature nearest the end of the file wins. The first place tried
    // leaves just the 22 bytes of a record without a comment. The index is unsigned, so the loop
    // ends by the break at 0 and not by a condition.
    for (size_t at = tail.size() - 22;; at--) {
        if (u32At(&tail[at]) == endRecordSignature) {
            record = &tail[at];
            break;
        }
        if (at == 0) break;
    }
    if (!record) return false;
    const uint32_t entries = u16At(record + 10);
    const uint32_t directory = u32At(record + 16);
    if (entries == 0) return false;

    if (fseeko(file.get(), directory, SEEK_SET) != 0) return false;
    unsigned char header[46];
    std::string name;
    for (uint32_t i = 0; i < entries; i++) {
        if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
        if (u32At(header) != centralHeaderSignature) return false;
        const uint32_t nameLength = u16At(header + 28);
        // The extra field and the entry's comment follow the name; stepping over both lands on the
        // next header.
        const uint32_t skip = u16At(header + 30) + u16At(header + 32);
        name.resize(nameLength);
        if (nameLength > 0 && std::fread(name.data(), 1, nameLength, file.get()) != nameLength) {
            return false;
        }
        if (fseeko(file.get(), skip, SEEK_CUR) != 0) return false;
        if (!name.empty() && name.back() == '/') continue;
        crc = u32At(header + 16);
        size = u32At(header + 24);
        return true;
    }
    return false;
}

}  // namespace tools
