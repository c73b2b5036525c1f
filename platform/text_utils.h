#pragma once
// Small text helpers that the game library and every screen share.
// They keep no state and carry UTF-8 byte for byte.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/whole_file.h"

namespace platform {

// key = value file: lines trimmed, empty and '#'/';' lines skipped, split at the first '=',
// keys trimmed and lower-cased, values trimmed, last repeat wins, missing file reads empty; a
// UTF-8 byte-order mark at the start is skipped (readWholeText). A file that isn't a regular one
// of at most `limit` bytes reads empty too.
std::map<std::string, std::string> readIni(const std::string& path, size_t limit = kWholeFileBytes);
// readIni's rules over a text already read.
std::map<std::string, std::string> iniValues(std::string_view text);
// Without leading and trailing blanks, tabs, CR and LF.
std::string trim(const std::string& text);
// The text between a double quote that opens it and one that ends it; any other text as it is.
std::string unquoted(const std::string& text);
// A-Z to a-z; every other byte unchanged.
std::string lowerCased(std::string text);
// The text after the last '/'.
std::string fileName(const std::string& path);

// Calls visit(line) for each line of the text: lines end at LF, and one CR before the LF is
// not part of the line; text after the last LF is one more line when non-empty (a CR at its end
// kept). A text ending in LF has no empty last line; an empty text has no lines.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) break;
        size_t end = lf;
        if (end > start && text[end - 1] == '\r') --end;
        visit(text.substr(start, end - start));
        start = lf + 1;
    }
    if (start < text.size()) visit(text.substr(start));
}
// The lines of forEachLine.
std::vector<std::string> splitLines(std::string_view text);

// Fields of a line split like a stream read up to the delimiter: empty inner fields count,
// a delimiter at the very end adds no empty last field, an empty text has no fields.
std::vector<std::string> splitFields(const std::string& line, char delimiter);

}  // namespace platform
