/*
 * Trims, splits and parses text by plain byte comparisons, which leaves multi-byte UTF-8
 * characters intact. Reading a settings file passes its text to the parser, which takes it line by
 * line through the header's line walker and cleans keys and values with the helpers here.
 */
#include "platform/text_utils.h"

#include "platform/whole_file.h"

namespace platform {

namespace {

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string trim(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && isTrimmed(text[first])) ++first;
    // Leaving here for empty or all-blank text keeps size() - 1 from wrapping, and guarantees the
    // backward loop a character to stop at.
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

std::map<std::string, std::string> readIni(const std::string& path, size_t limit) {
    return iniValues(readFileText(path, limit));
}

std::map<std::string, std::string> iniValues(std::string_view text) {
    std::map<std::string, std::string> values;
    forEachLine(text, [&](std::string_view raw) {
        const std::string line = trim(std::string(raw));
        // Tested after trimming, so an indented comment line is skipped too.
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return;
        // Only the first '=' splits: "Mode = a=b" stores "a=b" under "mode".
        values[lowerCased(trim(line.substr(0, equals)))] = trim(line.substr(equals + 1));
    });
    return values;
}

std::string unquoted(const std::string& text) {
    // A lone quote is both front and back, hence the length test.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    forEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> splitFields(const std::string& line, char delimiter) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(delimiter, start);
        if (end == std::string::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        // Stepping past the delimiter makes "a,,b," give "a", "" and "b": the last comma leaves
        // start at the end of the line.
        start = end + 1;
    }
    return fields;
}

}  // namespace platform
