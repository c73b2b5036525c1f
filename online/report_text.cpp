// The text of a crash report: the excerpt of a log, its folders stripped, escaped for JSON.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "online/reports.h"
#include "platform/data_folder.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/whole_file.h"

namespace online::Reports {

namespace {

const char* const consolePrefix = "sdmc:/";

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when the bytes there are not one.
size_t utf8Length(const std::string& text, size_t at) {
    const auto byteAt = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char lead = byteAt(at);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (!isContinuation(byteAt(at + 1), low, high)) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!isContinuation(byteAt(at + i))) return 0;
    }
    return length;
}

// Where the next folder path of the line begins at or after `from`: the earliest of the prefixes.
size_t nextPath(const std::string& line, size_t from, const std::vector<std::string>& prefixes) {
    size_t best = std::string::npos;
    for (const std::string& prefix : prefixes) {
        const size_t found = line.find(prefix, from);
        if (found < best) best = found;
    }
    return best;
}

void stripLine(std::string& line, const std::vector<std::string>& prefixes) {
    size_t at = nextPath(line, 0, prefixes);
    while (at != std::string::npos) {
        const size_t quote = line.find('"', at);
        const size_t end = quote == std::string::npos ? line.size() : quote;
        const size_t slash = line.find_last_of(platform::kPathSeparators, end - 1);
        // Every prefix holds a separator, so each pass removes one and the loop ends.
        line.erase(at, slash + 1 - at);
        at = nextPath(line, at, prefixes);
    }
}

}  // namespace

std::string stripFolders(const std::string& log) {
    return stripFolders(log, {platform::dataFolder, platform::userHomeFolder()});
}

std::string stripFolders(const std::string& log, const std::vector<std::string>& nativeFolders) {
    std::vector<std::string> prefixes = {consolePrefix};
    for (std::string folder : nativeFolders) {
        while (folder.size() > 1 && std::strchr(platform::kPathSeparators, folder.back())) {
            folder.pop_back();
        }
        // The root alone would cut every text that merely holds a '/'.
        if (folder.size() > 1 && platform::isAbsolutePath(folder)) prefixes.push_back(folder);
    }
    std::string out;
    out.reserve(log.size() + 1);
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        stripLine(line, prefixes);
        out += line;
        out += '\n';
    }
    return out;
}

std::string jsonEscape(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            const size_t length = utf8Length(bytes, i);
            if (length == 0) {
                // Raw, a stray byte would make the whole body invalid JSON, which a strict
                // server refuses at every start again.
                out += "\\ufffd";
                ++i;
            } else {
                out.append(bytes, i, length);
                i += length;
            }
            continue;
        }
        ++i;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            // dropped
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string readFileTail(const std::string& path, int64_t maxBytes) {
    std::string text;
    if (maxBytes <= 0) return text;
    FILE* file = platform::openPlainFile(path);
    if (!file) return text;
    // The end of the log is where the crash is, however long the log has grown.
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    const off_t start = size > maxBytes ? size - static_cast<off_t>(maxBytes) : 0;
    if (size < 0 || fseeko(file, start, SEEK_SET) != 0) {
        std::fclose(file);
        return text;
    }
    char block[4096];
    size_t got = 0;
    while (static_cast<int64_t>(text.size()) < maxBytes &&
           (got = std::fread(block, 1, sizeof block, file)) > 0) {
        text.append(block, got);
    }
    std::fclose(file);
    if (static_cast<int64_t>(text.size()) > maxBytes) text.resize(static_cast<size_t>(maxBytes));
    return text;
}

}  // namespace online::Reports
