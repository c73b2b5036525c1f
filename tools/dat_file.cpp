#include "tools/dat_file.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <tuple>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"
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

namespace {

// A DAT's header lies at its top, after the XML declaration and the doctype.
const size_t datHeadBytes = 65536;

// The text of the first <tag>...</tag> within [begin, end) of text; empty when there is none.
std::string elementText(const std::string& text, size_t begin, size_t end, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const size_t at = text.find(open, begin);
    if (at == std::string::npos || at >= end) return "";
    const size_t from = at + open.size();
    const size_t close = text.find("</" + tag + ">", from);
    if (close == std::string::npos || close > end) return "";
    return text.substr(from, close - from);
}

std::string digitsOf(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// Lower case (ASCII), blanks trimmed, inner runs of blanks made one space.
std::string comparable(const std::string& text) {
    std::string out;
    for (char c : platform::lowerCased(text)) {
        if (isBlank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The text without its bracketed remarks: "(Headered)", "[BIOS]".
std::string withoutRemarks(const std::string& text) {
    std::string out;
    int depth = 0;
    for (char c : text) {
        if (c == '(' || c == '[') {
            depth++;
        } else if ((c == ')' || c == ']') && depth > 0) {
            depth--;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

// Whether one of the " - " parts of a set's name, or two neighbouring parts read as one ("Atari
// - Lynx" is "Atari Lynx"), is one of the wanted names.
bool somePartIs(const std::string& name, const std::vector<std::string>& wanted) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t dash = name.find(" - ", begin);
        parts.push_back(
            comparable(name.substr(begin, dash == std::string::npos ? dash : dash - begin)));
        if (dash == std::string::npos) break;
        begin = dash + 3;
    }
    const auto isWanted = [&](const std::string& part) {
        return !part.empty() && std::find(wanted.begin(), wanted.end(), part) != wanted.end();
    };
    for (size_t i = 0; i < parts.size(); i++) {
        if (isWanted(parts[i])) return true;
        if (i + 1 < parts.size() && isWanted(parts[i] + " " + parts[i + 1])) return true;
    }
    return false;
}

// A date's digits made comparable with another's: "20240101" and "20240101123456" are both
// that day, the first at its start.
std::string paddedDate(const std::string& digits) {
    std::string padded = digits;
    if (padded.size() < 20) padded.append(20 - padded.size(), '0');
    return padded;
}

}  // namespace

DatHeader parseDatHeader(const std::string& text) {
    DatHeader header;
    size_t at = 0;
    while ((at = text.find("<header", at)) != std::string::npos) {
        const size_t after = at + 7;
        if (after < text.size() && (text[after] == '>' || isBlank(text[after]))) break;
        at = after;
    }
    if (at == std::string::npos) return header;
    size_t end = text.find("</header>", at);
    if (end == std::string::npos) end = text.size();
    header.name = platform::trim(decodeXmlEntities(elementText(text, at, end, "name")));
    header.date = digitsOf(elementText(text, at, end, "date"));
    if (header.date.empty()) header.date = digitsOf(elementText(text, at, end, "version"));
    return header;
}

std::vector<DatFile> listDatFiles() {
    std::vector<DatFile> dats;
    DIR* folder = platform::openDir(platform::kDatsFolder);
    if (!folder) return dats;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string extension = platform::lowerCased(name.substr(dot + 1));
        if (extension != "dat" && extension != "xml") continue;
        DatFile dat;
        dat.path = std::string(platform::kDatsFolder) + "/" + name;
        dat.fileName = name;
        platform::FileStat status;
        if (platform::statPath(dat.path.c_str(), &status) != 0 || !status.isFile) continue;
        dat.mtime = status.mtime;
        // A FIFO or a device in the folder is logged and left, never waited on.
        if (FILE* file = platform::openPlainFile(dat.path)) {
            // Block by block, up to the header's end: most headers end in the first block.
            std::string head;
            char block[4096];
            size_t got = 0;
            while (head.size() < datHeadBytes &&
                   (got = std::fread(block, 1, std::min(sizeof block, datHeadBytes - head.size()),
                                     file)) > 0) {
                head.append(block, got);
                if (head.find("</header>") != std::string::npos) break;
            }
            std::fclose(file);
            dat.header = parseDatHeader(head);
        }
        dats.push_back(std::move(dat));
    }
    closedir(folder);
    std::sort(dats.begin(), dats.end(),
              [](const DatFile& a, const DatFile& b) { return a.fileName < b.fileName; });
    return dats;
}

int headerFit(const std::string& headerName, const std::string& systemName,
              const std::string& folder) {
    std::vector<std::string> wanted;
    for (const std::string& name : {systemName, folder.substr(folder.rfind('/') + 1)}) {
        if (!comparable(name).empty()) wanted.push_back(comparable(name));
    }
    if (wanted.empty() || comparable(headerName).empty()) return 0;
    if (somePartIs(headerName, wanted)) return 2;
    for (const std::string& name : std::vector<std::string>(wanted)) {
        const std::string bare = comparable(withoutRemarks(name));
        if (!bare.empty()) wanted.push_back(bare);
    }
    return somePartIs(withoutRemarks(headerName), wanted) ? 1 : 0;
}

std::string datPathByHeader(const std::vector<DatFile>& dats, const std::string& systemName,
                            const std::string& folder) {
    const DatFile* best = nullptr;
    int bestFit = 0;
    for (const DatFile& dat : dats) {
        const int fit = headerFit(dat.header.name, systemName, folder);
        if (fit == 0) continue;
        const auto rank = [](int f, const DatFile& d) {
            return std::make_tuple(f, paddedDate(d.header.date), d.mtime, d.fileName);
        };
        if (!best || rank(fit, dat) > rank(bestFit, *best)) {
            best = &dat;
            bestFit = fit;
        }
    }
    return best ? best->path : "";
}

void DatLookup::list() {
    if (listed_) return;
    listing_ = listDatFiles();
    listed_ = true;
}

std::string DatLookup::find(const std::string& systemName, const std::string& folder) {
    std::string path = datPathForFolder(folder);
    if (path.empty()) {
        list();
        path = datPathByHeader(listing_, systemName, folder);
    }
    if (!path.empty()) used_.insert(path);
    return path;
}

std::vector<DatFile> DatLookup::unused() {
    list();
    std::vector<DatFile> left;
    for (const DatFile& dat : listing_) {
        if (!used_.count(dat.path)) left.push_back(dat);
    }
    return left;
}

}  // namespace tools
