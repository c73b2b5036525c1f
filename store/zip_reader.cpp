#include "store/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/utf8.h"

namespace store {

namespace {

constexpr size_t kPiece = 65536;
// The end record (22 bytes) plus the longest comment it may carry.
constexpr int64_t kLongestTail = 22 + 65535;
constexpr size_t kCentralHeader = 46;
constexpr size_t kLocalHeader = 30;
constexpr uint16_t utf8NameFlag = 0x0800;
constexpr uint16_t unicodePathField = 0x7075;

// Code page 437's characters for the bytes 0x80 to 0xFF; the bytes below are ASCII.
constexpr char16_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

bool hasSignature(const uint8_t* at, uint8_t third, uint8_t fourth) {
    return at[0] == 0x50 && at[1] == 0x4B && at[2] == third && at[3] == fourth;
}

bool readExactly(FILE* file, void* into, size_t count) {
    return std::fread(into, 1, count, file) == count;
}

// The Unicode Path field's name: version 1, then the CRC-32 of the stored name, then the name.
// False when there is none, or when its CRC says it was written for another name (a tool that
// renamed the entry and left the field).
bool unicodePathName(const std::string& stored, const uint8_t* extra, size_t extraLength,
                     std::string& name) {
    size_t at = 0;
    while (extraLength - at >= 4) {
        const uint16_t id = le16(extra + at);
        const size_t size = le16(extra + at + 2);
        at += 4;
        if (size > extraLength - at) return false;
        if (id == unicodePathField && size >= 5 && extra[at] == 1) {
            const uLong crc =
                crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(stored.data()),
                      static_cast<uInt>(stored.size()));
            if (static_cast<uint32_t>(crc) != le32(extra + at + 1)) return false;
            name.assign(reinterpret_cast<const char*>(extra + at + 5), size - 5);
            return true;
        }
        at += size;
    }
    return false;
}

// The UTF-8 name of a central directory entry: the stored bytes as they are when flag bit 11
// says they are UTF-8; else the name of an Info-ZIP Unicode Path field whose CRC matches the
// stored name; else the stored bytes when they are valid UTF-8 (Info-ZIP's zip on Linux writes
// UTF-8 names unflagged, with no such field); else the bytes read as code page 437, as the zip
// format says and as Windows zip tools write them.
std::string entryName(const std::string& stored, uint16_t flags, const uint8_t* extra,
                      size_t extraLength) {
    if (flags & utf8NameFlag) return stored;
    std::string name;
    if (unicodePathName(stored, extra, extraLength, name)) return name;
    if (platform::isValidUtf8(stored)) return stored;
    for (const char c : stored) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            name += c;
        } else {
            platform::appendUtf8(name, upperHalf[byte - 0x80]);
        }
    }
    return name;
}

}  // namespace

bool readZipDirectory(FILE* file, std::vector<ZipFileEntry>& entries) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    // Offsets in the format are 32-bit and the sizes here signed: 2 GiB and more is refused.
    if (end < 0 || end > INT32_MAX) return false;
    const int64_t fileSize = end;
    const int64_t tailSize = std::min(fileSize, kLongestTail);
    if (tailSize < 22) return false;
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (std::fseek(file, static_cast<long>(fileSize - tailSize), SEEK_SET) != 0 ||
        !readExactly(file, tail.data(), tail.size())) {
        return false;
    }
    int64_t record = tailSize - 22;
    while (record >= 0 && !hasSignature(&tail[record], 0x05, 0x06)) --record;
    if (record < 0) return false;
    const uint32_t directorySize = le32(&tail[record + 12]);
    const uint32_t directoryOffset = le32(&tail[record + 16]);
    // In 64 bits: a 32-bit sum could wrap and let a huge directory through.
    if (static_cast<uint64_t>(directorySize) + directoryOffset > static_cast<uint64_t>(fileSize)) {
        return false;
    }
    std::vector<uint8_t> directory(directorySize);
    if (std::fseek(file, static_cast<long>(directoryOffset), SEEK_SET) != 0 ||
        !readExactly(file, directory.data(), directory.size())) {
        return false;
    }
    size_t at = 0;
    while (directory.size() - at >= kCentralHeader) {
        const uint8_t* header = &directory[at];
        if (!hasSignature(header, 0x01, 0x02)) break;
        const size_t nameLength = le16(header + 28);
        const size_t extraLength = le16(header + 30);
        const size_t commentLength = le16(header + 32);
        if (kCentralHeader + nameLength > directory.size() - at) return false;
        ZipFileEntry entry;
        entry.madeBy = le16(header + 4);
        entry.method = le16(header + 10);
        entry.crc32 = le32(header + 16);
        entry.compressedSize = le32(header + 20);
        entry.size = le32(header + 24);
        entry.externalAttributes = le32(header + 38);
        entry.localHeaderOffset = le32(header + 42);
        const std::string stored(reinterpret_cast<const char*>(header + kCentralHeader),
                                 nameLength);
        const size_t extraRoom = directory.size() - at - kCentralHeader - nameLength;
        entry.name = entryName(stored, le16(header + 8), header + kCentralHeader + nameLength,
                               std::min(extraLength, extraRoom));
        entries.push_back(std::move(entry));
        const size_t step = kCentralHeader + nameLength + extraLength + commentLength;
        if (step > directory.size() - at) break;
        at += step;
    }
    return true;
}

ZipExtract extractToTemporary(FILE* file, const ZipFileEntry& entry,
                              const std::string& temporaryPath, unsigned mode) {
    uint8_t local[kLocalHeader];
    if (std::fseek(file, static_cast<long>(entry.localHeaderOffset), SEEK_SET) != 0 ||
        !readExactly(file, local, sizeof local) || !hasSignature(local, 0x03, 0x04)) {
        return ZipExtract::Damaged;
    }
    const long skip = static_cast<long>(le16(local + 26)) + le16(local + 28);
    if (std::fseek(file, skip, SEEK_CUR) != 0) return ZipExtract::Damaged;
    if (entry.method != 0 && entry.method != 8) return ZipExtract::Unsupported;

    // A fresh file, never one reached through a link left under the temporary name.
    const int out = platform::openNewDescriptor(temporaryPath.c_str(), 0600);
    if (out < 0) return ZipExtract::NotWritten;
    z_stream stream{};
    if (entry.method == 8 && inflateInit2(&stream, -15) != Z_OK) {
        close(out);
        platform::removePath(temporaryPath.c_str());
        return ZipExtract::NotWritten;
    }

    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t written = 0;
    ZipExtract outcome = ZipExtract::Done;
    bool streamEnded = entry.method == 0;
    // A stream that inflates past the entry's size is damaged; stopping there keeps a bad
    // archive from filling the disk before the CRC check could refuse it.
    const auto emit = [&](const uint8_t* bytes, size_t count) {
        if (written + count > entry.size) {
            outcome = ZipExtract::Damaged;
            return false;
        }
        size_t done = 0;
        while (done < count) {
            const ssize_t put = write(out, bytes + done, count - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                outcome = ZipExtract::NotWritten;
                return false;
            }
            done += static_cast<size_t>(put);
        }
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        written += count;
        return true;
    };

    std::vector<uint8_t> in(kPiece);
    std::vector<uint8_t> inflated(entry.method == 8 ? kPiece : 0);
    uint64_t remaining = entry.compressedSize;
    while (outcome == ZipExtract::Done && remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kPiece));
        const size_t got = std::fread(in.data(), 1, want, file);
        if (got == 0) {
            outcome = ZipExtract::Damaged;
            break;
        }
        remaining -= got;
        if (entry.method == 0) {
            emit(in.data(), got);
            continue;
        }
        if (streamEnded) continue;  // bytes after the end of the stream are read and ignored
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = inflated.data();
            stream.avail_out = static_cast<uInt>(kPiece);
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_BUF_ERROR) break;  // no progress possible: the piece is used up
            if (result != Z_OK && result != Z_STREAM_END) {
                outcome = ZipExtract::Damaged;
                break;
            }
            if (!emit(inflated.data(), kPiece - stream.avail_out)) break;
            if (result == Z_STREAM_END) streamEnded = true;
        } while (!streamEnded && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    if (entry.method == 8) inflateEnd(&stream);
    if (outcome == ZipExtract::Done &&
        (!streamEnded || written != entry.size || static_cast<uint32_t>(crc) != entry.crc32)) {
        outcome = ZipExtract::Damaged;
    }
    if (fchmod(out, mode) != 0 && outcome == ZipExtract::Done) outcome = ZipExtract::NotWritten;
    if (close(out) != 0 && outcome == ZipExtract::Done) outcome = ZipExtract::NotWritten;
    if (outcome != ZipExtract::Done) platform::removePath(temporaryPath.c_str());
    return outcome;
}

bool fileCrc32(const std::string& path, uint32_t& crc) {
    FILE* file = platform::openRegularFile(path.c_str());
    if (!file) return false;
    uLong running = crc32(0L, Z_NULL, 0);
    std::vector<uint8_t> block(kPiece);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        running = crc32(running, block.data(), static_cast<uInt>(got));
    }
    std::fclose(file);
    crc = static_cast<uint32_t>(running);
    return true;
}

bool isSafeArchivePath(const std::string& name) {
    // A NUL would end the name the file system sees early, so the file written would not be
    // the entry that the checks passed.
    return !name.empty() && name[0] != '/' && !platform::hasParentStep(name) &&
           name.find(':') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

unsigned unixModeOf(const ZipFileEntry& entry) {
    return entry.madeBy >> 8 == 3 ? entry.externalAttributes >> 16 : 0;
}

bool isLinkEntry(const ZipFileEntry& entry) {
    return (unixModeOf(entry) & S_IFMT) == S_IFLNK;
}

}  // namespace store
