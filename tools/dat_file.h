#pragma once
// The user's DAT files: XML lists of proper ROM names with their sizes and CRC-32 values, as
// published by ROM-preservation groups. Only the <rom> tags are read; games, machines and
// headers are ignored, and the older plain-text form gives no entries.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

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
    struct SizeCount {
        size_t first = 0;
        size_t count = 0;
    };
    std::vector<DatRom> roms_;
    std::unordered_map<uint32_t, std::vector<size_t>> byCrc_;  // crc -> entries, DAT order
    std::map<int64_t, SizeCount> bySize_;
};

// The value of one double-quoted attribute of a tag: the attribute must follow a blank; the
// five named entities are decoded, numeric references left as they are. Empty when absent or
// without its closing quote.
std::string xmlAttr(const std::string& tag, const std::string& attribute);
// Every <rom ...> tag of a DAT's text, in order; tags without a name are dropped.
std::vector<DatRom> parseDatRoms(const std::string& text);
// The DAT file of a ROM folder: "sdmc:/config/quorvex/dats/" + the folder's last component +
// ".dat", else the same with ".xml"; empty when neither exists.
std::string datPathForFolder(const std::string& folder);
// The entries of a DAT file read whole; empty when it can't be opened.
std::vector<DatRom> readDatFile(const std::string& path);

extern const char* const datFolder;  // "sdmc:/config/quorvex/dats/"
