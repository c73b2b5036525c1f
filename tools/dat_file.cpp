#include "tools/dat_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/whole_file.h"

namespace tools {

DatIndex::DatIndex(std::vector<DatRom> roms) : roms_(std::move(roms)) {
    // Two sorted tables instead of hash maps: one pass of sorting, no allocation per entry.
    byCrc_.reserve(roms_.size());
    bySize_.reserve(roms_.size());
    for (size_t i = 0; i < roms_.size(); i++) {
        byCrc_.push_back({roms_[i].crc, roms_[i].size, i});
        bySize_.push_back({0, roms_[i].size, i});
    }
    std::sort(byCrc_.begin(), byCrc_.end());
    std::sort(bySize_.begin(), bySize_.end());
}

const DatRom* DatIndex::findByCrc(uint32_t crc, int64_t size) const {
    const auto found = std::lower_bound(byCrc_.begin(), byCrc_.end(), Key{crc, size, 0});
    if (found == byCrc_.end() || found->crc != crc || found->size != size) return nullptr;
    return &roms_[found->index];
}

const DatRom* DatIndex::findOnlyBySize(int64_t size) const {
    const auto found = std::lower_bound(bySize_.begin(), bySize_.end(), Key{0, size, 0});
    if (found == bySize_.end() || found->size != size) return nullptr;
    const auto next = found + 1;
    if (next != bySize_.end() && next->size == size) return nullptr;
    return &roms_[found->index];
}

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int64_t leadingDecimal(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // A size beyond any file matches nothing; it must not wrap into one that does.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return -1;
        value = value * 10 + digit;
    }
    return value;
}

uint32_t leadingHex(const std::string& text) {
    uint32_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) break;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace

std::string xmlAttr(const std::string& tag, const std::string& attribute) {
    const std::string pattern = attribute + "=\"";
    size_t at = 0;
    while ((at = tag.find(pattern, at)) != std::string::npos) {
        if (at > 0 && isBlank(tag[at - 1])) break;
        at++;
    }
    if (at == std::string::npos) return "";
    const size_t start = at + pattern.size();
    const size_t end = tag.find('"', start);
    if (end == std::string::npos) return "";
    std::string value = tag.substr(start, end - start);
    if (value.find('&') == std::string::npos) return value;
    replaceAll(value, "&amp;", "&");
    replaceAll(value, "&apos;", "'");
    replaceAll(value, "&quot;", "\"");
    replaceAll(value, "&lt;", "<");
    replaceAll(value, "&gt;", ">");
    return value;
}

std::vector<DatRom> parseDatRoms(const std::string& text) {
    std::vector<DatRom> roms;
    size_t at = 0;
    while ((at = text.find("<rom ", at)) != std::string::npos) {
        const size_t close = text.find('>', at);
        if (close == std::string::npos) break;
        const std::string tag = text.substr(at, close - at);
        at = close;
        DatRom rom;
        rom.name = xmlAttr(tag, "name");
        if (rom.name.empty()) continue;
        rom.size = leadingDecimal(xmlAttr(tag, "size"));
        rom.crc = leadingHex(xmlAttr(tag, "crc"));
        roms.push_back(std::move(rom));
    }
    return roms;
}

std::string datPathForFolder(const std::string& folder) {
    const std::string base =
        std::string(platform::kDatsFolder) + "/" + folder.substr(folder.rfind('/') + 1);
    platform::FileStat status;
    for (const char* extension : {".dat", ".xml"}) {
        const std::string path = base + extension;
        if (platform::statPath(path.c_str(), &status) == 0) return path;
    }
    return "";
}

std::vector<DatRom> readDatFile(const std::string& path) {
    return parseDatRoms(platform::readFileBytes(path));
}

}  // namespace tools
