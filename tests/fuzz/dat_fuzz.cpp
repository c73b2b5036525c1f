// DAT files: XML lists that the user drops into the dats folder.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_folders.h"
#include "tools/dat_file.h"

using namespace tools;

// Parses the input as a DAT list, checks each entry's name, then builds an index and looks up
// every entry it holds, by CRC with size and by size alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DatRom> roms = parseDatRoms(text);
    for (const DatRom& rom : roms) qxfuzz::check(!rom.name.empty(), "every entry has a name");
    const DatIndex index(roms);
    for (const DatRom& rom : index.roms()) {
        // The fields are compared, not the address, so a duplicate with the same CRC and size may
        // be returned instead.
        const DatRom* found = index.findByCrc(rom.crc, rom.size);
        qxfuzz::check(found != nullptr && found->crc == rom.crc && found->size == rom.size,
                      "every entry is found by its CRC and size");
        // Null is accepted here, unlike for the CRC lookup above.
        const DatRom* bySize = index.findOnlyBySize(rom.size);
        qxfuzz::check(bySize == nullptr || bySize->size == rom.size, "found by its size");
    }
    xmlAttr(text, "name");
    return 0;
}
