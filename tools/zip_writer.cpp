#include "tools/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/platform_names.h"
#include "platform/utf8.h"

namespace tools {

namespace {

const size_t readPiece = 65536;
const uint16_t versionNeeded = 20;
const uint16_t utf8NameFlag = 0x0800;
const uint16_t methodStored = 0;
const uint16_t methodDeflate = 8;
const uint64_t largestField = 0xFFFFFFFFu;
const size_t localHeaderSize = 30;
const size_t centralHeaderSize = 46;
const size_t endRecordSize = 22;

void putU32(std::string& bytes, uint32_t value) {
    putU16(bytes, static_cast<uint16_t>(value & 0xFFFF));
    putU16(bytes, static_cast<uint16_t>(value >> 16));
}

void putSignature(std::string& bytes, char third, char fourth) {
    bytes += 'P';
    bytes += 'K';
    bytes += third;
    bytes += fourth;
}

struct Entry {
    uint16_t flags = 0;
    uint16_t method = methodStored;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t external = 0;
    std::string name;
};

// The fields from the version needed up to the extra field length, shared by both headers.
void putCommonFields(std::string& bytes, const Entry& entry) {
    putU16(bytes, versionNeeded);
    putU16(bytes, entry.flags);
    putU16(bytes, entry.method);
    putU16(bytes, entry.time);
    putU16(bytes, entry.date);
    putU32(bytes, entry.crc);
    putU32(bytes, entry.compressedSize);
    putU32(bytes, entry.size);
    putU16(bytes, static_cast<uint16_t>(entry.name.size()));
    putU16(bytes, 0);
}

std::string localHeader(const Entry& entry) {
    std::string bytes;
    putSignature(bytes, 3, 4);
    putCommonFields(bytes, entry);
    bytes += entry.name;
    return bytes;
}

std::string centralHeader(const Entry& entry, uint32_t offset) {
    std::string bytes;
    putSignature(bytes, 1, 2);
    putU16(bytes, static_cast<uint16_t>(platform::kZipHostSystem << 8 | versionNeeded));
    putCommonFields(bytes, entry);
    putU16(bytes, 0);  // comment length
    putU16(bytes, 0);  // disk number start
    putU16(bytes, 0);  // internal attributes
    putU32(bytes, entry.external);
    putU32(bytes, offset);
    bytes += entry.name;
    return bytes;
}

std::string endRecord(uint16_t count, uint32_t directorySize, uint32_t directoryOffset) {
    std::string bytes;
    putSignature(bytes, 5, 6);
    putU16(bytes, 0);
    putU16(bytes, 0);
    putU16(bytes, count);
    putU16(bytes, count);
    putU32(bytes, directorySize);
    putU32(bytes, directoryOffset);
    putU16(bytes, 0);
    return bytes;
}

// A Unix entry keeps the regular file's type and permission bits in the high 16 bits; an MS-DOS
// entry's attribute byte stays clear (no read-only, hidden or system mark).
uint32_t externalAttributes(uint32_t mode) {
    if (platform::kZipHostSystem != 3) return 0;
    const uint32_t regularFile = 0100000;
    return (regularFile | (mode & 07777)) << 16;
}

enum class ReadOutcome { whole, failed, overLimit };

// Reads the open file whole into `data`, stopping early once the archive's running total
// would pass `room`: such a file is not stored anyway, and it may be far larger than memory.
ReadOutcome readWhole(FILE* file, std::string& data, uint64_t room) {
    char piece[readPiece];
    for (;;) {
        const size_t got = std::fread(piece, 1, sizeof piece, file);
        if (got == 0) break;
        if (data.size() + got > room) return ReadOutcome::overLimit;
        data.append(piece, got);
    }
    // A read error (a folder opened as a file included) must not pass for the end of the file:
    // the truncated bytes would be archived with a matching CRC and look like a good backup.
    return std::ferror(file) ? ReadOutcome::failed : ReadOutcome::whole;
}

// Raw deflate in one call; false when that isn't possible or doesn't make the data smaller.
bool deflateWhole(const std::string& data, std::string& compressed) {
    compressed.resize(compressBound(static_cast<uLong>(data.size())) + 16);
    z_stream stream = {};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const bool ended = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    const uLong length = stream.total_out;
    deflateEnd(&stream);
    if (!ended || length >= data.size()) return false;
    compressed.resize(length);
    return true;
}

bool writeAll(FILE* file, const std::string& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

std::string withRefusal(const char* words, int error) {
    if (!platform::isRefusedWrite(error)) return words;
    return std::string(words) + ": " + platform::fileErrorWords(error, "");
}

}  // namespace

std::string zipNotCreatedError(int error) {
    return withRefusal("Couldn't create the backup file", error);
}

void putU16(std::string& bytes, uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

std::string zipEntryName(const std::string& path) {
    std::string name = path.compare(0, 6, "sdmc:/") == 0 ? path.substr(6) : path;
    name.erase(0, name.find_first_not_of('/'));
    return name;
}

void dosDateTime(int32_t seconds, uint16_t& date, uint16_t& time) {
    const time_t when = seconds;
    struct tm local = {};
    if (!localtime_r(&when, &local)) {
        date = 33;
        time = 0;
        return;
    }
    const int year = std::max(local.tm_year + 1900, 1980);
    const int day = std::max(local.tm_mday, 1);
    date = static_cast<uint16_t>((local.tm_mon + 1) << 5 | day | (year - 1980) << 9);
    time = static_cast<uint16_t>(local.tm_min << 5 | local.tm_hour << 11 | local.tm_sec / 2);
}

bool writeZip(const std::string& zipPath, const std::vector<std::string>& files, std::string& error,
              std::atomic<int32_t>* counter, ZipSummary* summary, const ZipLimits& limits) {
    const ZipLimits defaults;
    const uint32_t maxEntries = std::min(limits.maxEntries, defaults.maxEntries);
    const uint64_t maxTotal = std::min(limits.maxTotalBytes, defaults.maxTotalBytes);
    ZipSummary made;

    const std::string temporary = zipPath + ".tmp";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) {
        error = zipNotCreatedError(errno);
        return false;
    }

    std::string directory;
    uint32_t count = 0;
    uint64_t offset = 0;
    uint64_t total = 0;
    bool failed = false;
    std::string data;
    std::string compressed;
    for (size_t index = 0; index < files.size() && !failed; ++index) {
        const std::string& path = files[index];
        if (counter) counter->fetch_add(1);
        // A FIFO or a device among the saves would hold the backup in the open, or never end.
        FILE* input = platform::openRegularFile(path.c_str());
        if (!input) {
            ++made.skipped;
            continue;
        }
        data.clear();
        const ReadOutcome read = readWhole(input, data, maxTotal - total);
        std::fclose(input);
        if (read == ReadOutcome::failed) {
            ++made.skipped;
            continue;
        }
        Entry entry;
        entry.name = zipEntryName(path);
        const size_t headerSize = localHeaderSize + entry.name.size();
        // 32-bit offsets and directory size: unreachable with Linux path lengths and the
        // byte limit, but a wrapped offset would make every later entry unreadable.
        const bool noRoom = offset + headerSize + data.size() + directory.size() +
                                centralHeaderSize + entry.name.size() + endRecordSize >
                            largestField;
        if (read == ReadOutcome::overLimit || count >= maxEntries || noRoom) {
            made.leftOut = static_cast<int>(files.size() - index);
            break;
        }
        total += data.size();
        if (entry.name.size() > 0xFFFF) {
            ++made.skipped;
            continue;
        }

        entry.crc = static_cast<uint32_t>(
            crc32_z(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
        entry.size = static_cast<uint32_t>(data.size());
        const bool deflated = deflateWhole(data, compressed);
        const std::string& stored = deflated ? compressed : data;
        entry.method = deflated ? methodDeflate : methodStored;
        entry.compressedSize = static_cast<uint32_t>(stored.size());
        // Linux file names are bytes, not necessarily UTF-8; a name flagged as UTF-8 that isn't
        // makes common readers reject the whole archive, so only valid names carry the flag.
        entry.flags = platform::isValidUtf8(entry.name) ? utf8NameFlag : 0;
        platform::FileStat status;
        const bool stated = platform::statPath(path.c_str(), &status) == 0;
        const int64_t modified = stated ? status.mtime : std::time(nullptr);
        entry.external = externalAttributes(stated ? status.mode : 0644);
        dosDateTime(static_cast<int32_t>(static_cast<uint32_t>(modified)), entry.date, entry.time);

        if (!writeAll(file, localHeader(entry)) || !writeAll(file, stored)) {
            failed = true;
            break;
        }
        directory += centralHeader(entry, static_cast<uint32_t>(offset));
        offset += headerSize + stored.size();
        ++count;
    }

    if (!failed) {
        failed = !writeAll(file, directory) ||
                 !writeAll(file, endRecord(static_cast<uint16_t>(count),
                                           static_cast<uint32_t>(directory.size()),
                                           static_cast<uint32_t>(offset)));
    }
    const bool closed = std::fclose(file) == 0;
    if (failed || !closed) {
        platform::removePath(temporary.c_str());
        error = "The SD card may be full";
        return false;
    }
    // rename() replaces the older archive in one step, so a failed rename keeps it.
    if (platform::renamePath(temporary.c_str(), zipPath.c_str()) != 0) {
        error = withRefusal("Couldn't save the backup", errno);
        return false;
    }
    made.entries = static_cast<int>(count);
    if (summary) *summary = made;
    return true;
}

}  // namespace tools
