#pragma once
// The user's DAT files: XML lists of proper ROM names with their sizes and CRC-32 values, as
// published by ROM-preservation groups. Only the <rom> tags are read; games, machines and
// headers are ignored, and the older plain-text form gives no entries.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One entry of a DAT file.
struct DatRom {
    std::string name;  // as written in the DAT, extension included
    int64_t size = 0;  // bytes
    uint32_t crc = 0;

    bool operator==(const DatRom&) const = default;
};

// One DAT's entries with the two look-ups of the name check. Each answers what a scan of the
// entries in DAT order would, without the scan: arcade DATs hold hundreds of thousands of
// entries, checked against tens of thousands of files.
class DatIndex {
public:
    DatIndex() = default;
    explicit DatIndex(std::vector<DatRom> roms);

    const std::vector<DatRom>& roms() const { return roms_; }
    // The first entry in DAT order with this CRC and size; null when none.
    const DatRom* findByCrc(uint32_t crc, int64_t size) const;
    // The one entry of this size; null when there is none or there are several.
    const DatRom* findOnlyBySize(int64_t size) const;

private:
    struct Key {
        uint32_t crc;
        int64_t size;
        size_t index;  // position in DAT order, the tie-breaker
        auto operator<=>(const Key&) const = default;
    };
    std::vector<DatRom> roms_;
    std::vector<Key> byCrc_;   // sorted by crc, size, index
    std::vector<Key> bySize_;  // the same keys with crc 0, sorted by size, index
};

// The value of one attribute of a tag, as XML writes it: after a blank, blanks allowed around
// the '=', in double or single quotes; the five named entities and numeric character references
// decoded in one pass. Empty when absent or without its closing quote.
std::string xmlAttr(const std::string& tag, const std::string& attribute);
// Every <rom ...> tag of a DAT's text ("<rom" and any blank), in order; tags without a name are
// dropped.
std::vector<DatRom> parseDatRoms(const std::string& text);
// The DAT file of a ROM folder: the dats folder's file named after the folder's last component
// and ".dat", else the same with ".xml"; empty when neither exists.
std::string datPathForFolder(const std::string& folder);
// The entries of a DAT file read whole; empty when it can't be opened.
std::vector<DatRom> readDatFile(const std::string& path);

}  // namespace tools
