// The zip reader of the store's installer and the program update: the central directory and
// each entry's data, from archives that come over the network.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "store/zip_reader.h"
#include "tests/fuzz/fuzz_folders.h"

using namespace store;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* archive = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!archive) return 0;
    std::vector<ZipFileEntry> entries;
    if (readZipDirectory(archive, entries)) {
        const std::string temporary = qxfuzz::dataFolder() + "/entry.qxtmp";
        int extracted = 0;
        for (const ZipFileEntry& entry : entries) {
            isSafeArchivePath(entry.name);
            isLinkEntry(entry);
            // A few entries of sizes a small input can hold keep each run short.
            if (extracted++ == 8 || entry.size > (1u << 24)) break;
            if (extractToTemporary(archive, entry, temporary, 0600) == ZipExtract::Done) {
                uint32_t crc = 0;
                qxfuzz::check(fileCrc32(temporary, crc) && crc == entry.crc32,
                              "an extracted entry has its CRC");
            }
            unlink(temporary.c_str());
        }
    }
    std::fclose(archive);
    return 0;
}
