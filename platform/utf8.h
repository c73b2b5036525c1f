#pragma once
// UTF-8 text to code points and back, and cut to a byte budget.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The code point that starts at `at`, which moves past it. A byte that doesn't begin a whole,
// shortest-form sequence of a code point up to U+10FFFF outside the surrogates gives U+FFFD and
// moves `at` by that byte alone, so the bytes after it are read again.
char32_t readCodePoint(const std::string& text, size_t& at);
// Code points of a UTF-8 text, read by readCodePoint.
std::vector<char32_t> decodeUtf8(const std::string& text);
// Whether every byte belongs to a whole, shortest-form sequence of a code point (readCodePoint
// finds no fault).
bool isValidUtf8(const std::string& text);
// Appends one code point in UTF-8 (a surrogate in its own three-byte form).
void appendUtf8(std::string& out, char32_t code);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string utf8Cut(const std::string& text, std::size_t maxBytes);

}  // namespace platform
