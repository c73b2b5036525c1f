#include "platform/text_utils.h"

#include <cstdio>
#include <memory>

#include "platform/file_shims.h"

namespace platform {

namespace {

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

}  // namespace

std::string trim(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && isTrimmed(text[first])) ++first;
    if (first == text.size()) return "";
    size_t last = text.size() - 1;
    while (isTrimmed(text[last])) --last;
    return text.substr(first, last - first + 1);
}

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string readFileBytes(const std::string& path) {
    std::string content;
    FileHandle file(openFile(path.c_str(), "rb"));
    if (!file) return content;
    char block[16384];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file.get())) > 0) content.append(block, got);
    return content;
}

std::map<std::string, std::string> readIni(const std::string& path) {
    std::map<std::string, std::string> values;
    const std::string content = readFileBytes(path);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = trim(content.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        values[lowerCased(trim(line.substr(0, equals)))] = trim(line.substr(equals + 1));
    }
    return values;
}

void copyFile(const std::string& source, const std::string& target) {
    FileHandle in(openFile(source.c_str(), "rb"));
    if (!in) return;
    FileHandle out(openFile(target.c_str(), "wb"));
    if (!out) return;
    char block[16384];
    size_t got;
    while ((got = fread(block, 1, sizeof block, in.get())) > 0) fwrite(block, 1, got, out.get());
}

std::string jsonQuoteSimple(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) continue;
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string jsonValueSimple(const std::string& json, const std::string& key) {
    const size_t found = json.find("\"" + key + "\"");
    if (found == std::string::npos) return "";
    size_t at = found + key.size() + 2;
    while (at < json.size() && (json[at] == ' ' || json[at] == '\t' || json[at] == ':')) ++at;
    if (at >= json.size()) return "";
    if (json[at] == '"') {
        const size_t close = json.find('"', at + 1);
        if (close == std::string::npos) return "";
        return json.substr(at + 1, close - at - 1);
    }
    const size_t end = json.find_first_of(",}", at);
    return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string playTimeText(int32_t seconds) {
    char text[64];
    if (seconds < 60) return "";
    if (seconds < 3600) {
        snprintf(text, sizeof text, "about %ld min", static_cast<long>(seconds / 60));
    } else {
        snprintf(text, sizeof text, "about %ld h %ld min", static_cast<long>(seconds / 3600),
                 static_cast<long>((seconds % 3600) / 60));
    }
    return text;
}

size_t appendBody(void* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(static_cast<const char*>(data), size * count);
    return size * count;
}

std::vector<std::string> splitFields(const std::string& line, char delimiter) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(delimiter, start);
        if (end == std::string::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

}  // namespace platform
