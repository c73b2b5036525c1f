#pragma once
// Update archives for the installer's and the updater's tests, written by Python's zipfile so
// that the reader is checked against an independent writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace updatetest {

struct ArchiveEntry {
    std::string name;
    std::string content;
    bool deflate = false;
    int mode = -1;  // Unix mode with type bits (0100755, 0120777 for a link); -1: not Unix-made
};

// How an entry's name is stored.
struct NameForm {
    // "" for the name as Python writes it (flagged UTF-8 when it isn't ASCII); else the encoding
    // ("cp437", "utf-8") of its bytes, written with the UTF-8 flag clear.
    std::string encoding;
    // When not empty, an Info-ZIP Unicode Path field with this name, its CRC that of the stored
    // name, or of another name when `staleUnicodePath`.
    std::string unicodePath;
    bool staleUnicodePath = false;
};

inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            const char digits[] = "0123456789abcdef";
            quoted += std::string("\\u00") + digits[c >> 4] + digits[c & 15];
            continue;
        }
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Writes a zip with the entries in order and a trailing comment of `commentLength` bytes; each
// entry's name is stored in the form of the same place in `names` (Python's own past its end).
inline void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries,
                         int commentLength = 0, const std::vector<NameForm>& names = {}) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::filesystem::create_directories(folder);
    std::string request = "{\"path\":" + jsonString(qxtest::hostPath(path)) +
                          ",\"comment\":" + std::to_string(commentLength) + ",\"entries\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        const NameForm form = i < names.size() ? names[i] : NameForm();
        request += std::string(i ? "," : "") + "{\"name\":" + jsonString(entry.name) +
                   ",\"hex\":\"" + hexOf(entry.content) +
                   "\",\"deflate\":" + (entry.deflate ? "true" : "false") +
                   ",\"mode\":" + std::to_string(entry.mode) +
                   ",\"encoding\":" + jsonString(form.encoding) +
                   ",\"unicodePath\":" + jsonString(form.unicodePath) +
                   ",\"stale\":" + (form.staleUnicodePath ? "true" : "false") + "}";
    }
    request += "]}";
    const std::string requestPath = path + ".json";
    qxtest::writeFile(requestPath, request);
    const char* script = R"(
import json, struct, sys, warnings, zipfile, zlib
warnings.simplefilter("ignore")
request = json.load(open(sys.argv[1]))

class Info(zipfile.ZipInfo):
    encoding = ""
    def _encodeFilenameFlags(self):
        if not self.encoding:
            return super()._encodeFilenameFlags()
        return self.filename.encode(self.encoding), self.flag_bits

with zipfile.ZipFile(request["path"], "w") as archive:
    for entry in request["entries"]:
        info = Info(entry["name"], date_time=(2024, 1, 1, 0, 0, 0))
        info.encoding = entry["encoding"]
        if entry["unicodePath"]:
            stored = info._encodeFilenameFlags()[0]
            crc = zlib.crc32(stored + (b"x" if entry["stale"] else b""))
            name = entry["unicodePath"].encode("utf-8")
            info.extra = struct.pack("<HHBI", 0x7075, 5 + len(name), 1, crc) + name
        info.compress_type = zipfile.ZIP_DEFLATED if entry["deflate"] else zipfile.ZIP_STORED
        if entry["mode"] >= 0:
            info.create_system = 3
            info.external_attr = entry["mode"] << 16
        else:
            info.create_system = 0
            info.external_attr = 0
        archive.writestr(info, bytes.fromhex(entry["hex"]))
    archive.comment = b"c" * request["comment"]
)";
    const qxtest::ChildResult made =
        qxtest::runChild({"/usr/bin/python3", "-c", script, qxtest::hostPath(requestPath)});
    ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
    std::filesystem::remove(requestPath);
}

// Bytes that compress well but are not trivial, so a deflated entry spans several 64 KiB pieces.
inline std::string patterned(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        if (i % 64 == 0) state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>("abcdefgh"[(state >> (i % 8 * 3)) & 7]);
    }
    return bytes;
}

// Every file below a folder with its content: what a failed install must leave unchanged.
inline std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_symlink()) {
            files[item.path().string()] = "-> " + std::filesystem::read_symlink(item).string();
        } else if (item.is_regular_file()) {
            files[item.path().string()] = qxtest::readFile(item.path().string());
        }
    }
    return files;
}

inline unsigned modeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace updatetest
