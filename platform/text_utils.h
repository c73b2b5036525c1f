#pragma once
// Small text and file helpers that the game library and every screen share.
// They keep no state and carry UTF-8 byte for byte.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

// key = value file: lines trimmed, empty and '#'/';' lines skipped, split at the first '=',
// keys trimmed and lower-cased, values trimmed, last repeat wins, missing file reads empty.
std::map<std::string, std::string> readIni(const std::string& path);
// Without leading and trailing blanks, tabs, CR and LF.
std::string trim(const std::string& text);
// A-Z to a-z; every other byte unchanged.
std::string lowerCased(std::string text);
// The text after the last '/'.
std::string fileName(const std::string& path);
// The bytes of a whole file (console or local path); empty when it can't be read.
std::string readFileBytes(const std::string& path);
// Block copy of a file (console or local paths); nothing is created when the source can't be read.
void copyFile(const std::string& source, const std::string& target);
// A JSON string literal: '"' and '\' escaped, bytes below 0x20 dropped.
std::string jsonQuoteSimple(const std::string& text);
// The value of the first occurrence of "key" in a flat JSON text, or "".
std::string jsonValueSimple(const std::string& json, const std::string& key);
// "", "about N min" or "about N h M min".
std::string playTimeText(int32_t seconds);
// libcurl write callback: appends the bytes to the std::string behind body.
size_t appendBody(void* data, size_t size, size_t count, void* body);

// Fields of a line split like a stream read up to the delimiter: empty inner fields count,
// a delimiter at the very end adds no empty last field, an empty text has no fields.
std::vector<std::string> splitFields(const std::string& line, char delimiter);

}  // namespace platform
