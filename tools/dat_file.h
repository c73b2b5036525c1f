#pragma once
// The user's DAT files: XML lists of proper ROM names with their sizes and CRC-32 values, as
// published by ROM-preservation groups. Only the <rom> tags are read; games, machines and
// headers are ignored, and the older plain-text form gives no entries.
#include <cstdint>
#include <set>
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

// What a DAT's <header> says of it: the set's name as its makers give it ("Nintendo - Game Boy
// Advance") and its date, as digits only ("20240101123456"; the <version> when there is no
// <date>, which is how some groups date their sets).
struct DatHeader {
    std::string name;
    std::string date;

    bool operator==(const DatHeader&) const = default;
};
// The header of a DAT's text; empty fields when it has none.
DatHeader parseDatHeader(const std::string& text);

// One DAT file of the dats folder, with its header.
struct DatFile {
    std::string path;      // sdmc:/ path
    std::string fileName;  // as listed
    int64_t mtime = 0;
    DatHeader header;
};
// Every .dat and .xml file of the dats folder (either case), by file name, with its header: read
// from the file's first 64 KiB, never the whole file, so that a folder of full sets lists fast.
// For the check's worker: it reads each file's head.
std::vector<DatFile> listDatFiles();
// How well a DAT's header name fits a system, by the system's name or its ROM folder's last
// component (letter case ignored): 2 when one of the " - " parts of the header name is it, or two
// neighbouring parts read as one ("Nintendo - Game Boy Advance" for "Game Boy Advance", "Atari -
// Lynx" for "Atari Lynx"), 1 when that holds once the bracketed remarks are gone ("Nintendo -
// Nintendo Entertainment System (Headered)"), 0 when it does not.
int headerFit(const std::string& headerName, const std::string& systemName,
              const std::string& folder);
// The DAT of a system found by its header: the best fit, and among equal fits the newest set (by
// its header's date, then by the file's time, then by the later file name). Empty when none fits.
std::string datPathByHeader(const std::vector<DatFile>& dats, const std::string& systemName,
                            const std::string& folder);

// The DAT of each system of one check: the file named after its ROM folder (datPathForFolder),
// else the one its header names it by (datPathByHeader). The dats folder is listed once, at the
// first system that needs its headers.
class DatLookup {
public:
    std::string find(const std::string& systemName, const std::string& folder);
    // The DAT files of the folder that no find returned, in file-name order, with their headers.
    std::vector<DatFile> unused();

private:
    void list();

    bool listed_ = false;
    std::vector<DatFile> listing_;
    std::set<std::string> used_;  // paths
};

}  // namespace tools
