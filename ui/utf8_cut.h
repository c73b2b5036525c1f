#pragma once
// Cutting a UTF-8 text to a byte budget without splitting a character.
#include <cstddef>
#include <string>

// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string utf8Cut(const std::string& text, std::size_t maxBytes);
