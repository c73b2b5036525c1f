#pragma once
// Zip archives of data-folder files (the backups' format): stored or raw-deflated entries with
// local headers, a central directory and an end record; no ZIP64, data descriptors, extra
// fields or comments. The entries say the system they were made on (platform::kZipHostSystem):
// Unix ones carry the files' mode bits.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The format's 16-bit entry count and 32-bit sizes and offsets stay in range below these.
// Tests lower them; larger values are cut back to the defaults.
struct ZipLimits {
    uint32_t maxEntries = 65000;
    uint64_t maxTotalBytes = 1572864000;  // uncompressed bytes of one archive, 1500 MiB
};

// What went into an archive, for the caller's message.
struct ZipSummary {
    int entries = 0;  // files stored
    int skipped = 0;  // listed files not stored: not opened, not read whole, or name too long
    int leftOut = 0;  // listed files not taken because a limit was reached
};

// Writes the files (sdmc:/ paths, in this order) into a new archive at zipPath, which replaces
// an older archive of that name only once it is complete. Each file is stored under its path
// below "sdmc:/". `counter`, when given, grows by one as each listed file is taken. On failure
// `error` gets the message for the user, with the cause of a write the system refused; a file
// that can't be read, or a limit reached, is no failure (see `summary`).
bool writeZip(const std::string& zipPath, const std::vector<std::string>& files, std::string& error,
              std::atomic<int32_t>* counter = nullptr, ZipSummary* summary = nullptr,
              const ZipLimits& limits = {});

// The failure of an archive whose file couldn't be created, with the cause when the system
// refused the write (platform::isRefusedWrite): "Couldn't create the backup file: permission
// denied".
std::string zipNotCreatedError(int error);

// The entry name of a file: its path without a leading "sdmc:/" and without leading '/'.
std::string zipEntryName(const std::string& path);

// DOS date and time fields of a time stamp (seconds since 1970, local time); years before 1980
// become 1980, and a time that can't be converted gives 1 January 1980, 00:00.
void dosDateTime(int32_t seconds, uint16_t& date, uint16_t& time);

// Appends `value` low byte first.
void putU16(std::string& bytes, uint16_t value);

}  // namespace tools
