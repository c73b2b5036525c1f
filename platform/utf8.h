#pragma once
// UTF-8 text to code points and back.
#include <string>
#include <vector>

namespace platform {

// Code points of a UTF-8 text; an invalid or cut sequence becomes U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text);
// Appends one code point in UTF-8 (a surrogate in its own three-byte form).
void appendUtf8(std::string& out, char32_t code);

}  // namespace platform
