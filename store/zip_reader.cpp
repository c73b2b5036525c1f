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

namespace store {

namespace {

constexpr size_t kPiece = 65536;
// The end record (22 bytes) plus the longest comment it may carry.
constexpr int64_t kLongestTail = 22 + 65535;
constexpr size_t kCentralHeader = 46;
constexpr size_t kLocalHeader = 30;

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
        entry.name.assign(reinterpret_cast<const char*>(header + kCentralHeader), nameLength);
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
    FILE* file = platform::openFile(path.c_str(), "rb");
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
