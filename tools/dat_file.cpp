#include "tools/dat_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/utf8.h"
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

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point of a numeric character reference without its '&' and ';' ("#38", "#x27");
// 0 for anything XML does not allow there.
char32_t characterReference(const std::string& name) {
    const bool hex = name.size() > 2 && (name[1] == 'x' || name[1] == 'X');
    const size_t first = hex ? 2 : 1;
    if (first >= name.size() || name.size() - first > 8) return 0;
    uint32_t code = 0;
    for (size_t i = first; i < name.size(); i++) {
        const int digit =
            hex ? hexDigit(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
        if (digit < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        if (code > 0x10FFFF) return 0;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    return code;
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

// Named entities and numeric character references, replaced in one pass over the value as an
// XML reader does: "&amp;apos;" is the text "&apos;".
std::string decodeXmlEntities(const std::string& value) {
    std::string decoded;
    decoded.reserve(value.size());
    size_t at = 0;
    while (at < value.size()) {
        const size_t amp = value.find('&', at);
        if (amp == std::string::npos) break;
        decoded.append(value, at, amp - at);
        const size_t semicolon = value.find(';', amp + 1);
        const std::string name =
            semicolon == std::string::npos ? "" : value.substr(amp + 1, semicolon - amp - 1);
        std::string replacement;
        if (name == "amp") {
            replacement = "&";
        } else if (name == "apos") {
            replacement = "'";
        } else if (name == "quot") {
            replacement = "\"";
        } else if (name == "lt") {
            replacement = "<";
        } else if (name == "gt") {
            replacement = ">";
        } else if (name.size() > 1 && name[0] == '#') {
            const char32_t code = characterReference(name);
            if (code != 0) platform::appendUtf8(replacement, code);
        }
        if (replacement.empty()) {
            // Not a reference this reader knows: the ampersand stays as written.
            decoded += '&';
            at = amp + 1;
            continue;
        }
        decoded += replacement;
        at = semicolon + 1;
    }
    decoded.append(value, at, std::string::npos);
    return decoded;
}

}  // namespace

std::string xmlAttr(const std::string& tag, const std::string& attribute) {
    for (size_t at = tag.find(attribute); at != std::string::npos;
         at = tag.find(attribute, at + 1)) {
        if (at == 0 || !isBlank(tag[at - 1])) continue;
        // XML allows blanks around the '=' and either quote around the value.
        size_t next = at + attribute.size();
        while (next < tag.size() && isBlank(tag[next])) next++;
        if (next >= tag.size() || tag[next] != '=') continue;
        next++;
        while (next < tag.size() && isBlank(tag[next])) next++;
        if (next >= tag.size() || (tag[next] != '"' && tag[next] != '\'')) continue;
        const size_t end = tag.find(tag[next], next + 1);
        if (end == std::string::npos) return "";
        return decodeXmlEntities(tag.substr(next + 1, end - next - 1));
    }
    return "";
}

std::vector<DatRom> parseDatRoms(const std::string& text) {
    std::vector<DatRom> roms;
    size_t at = 0;
    while ((at = text.find("<rom", at)) != std::string::npos) {
        // "<rom" and any blank: a line end or a tab is as valid as a space ("<romset" is not).
        if (at + 4 >= text.size() || !isBlank(text[at + 4])) {
            at += 4;
            continue;
        }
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
    // The user's DAT files: the largest, of every arcade set, run to some hundreds of megabytes.
    return parseDatRoms(platform::readFileText(path, size_t{1} << 30));
}

}  // namespace tools
