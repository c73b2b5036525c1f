#pragma once
// Numbers in the game library's text files: signed 32-bit decimal.
#include <cstdint>
#include <string>

namespace library {

// The C library's leading-number rule (leading blanks, an optional sign, digits; no digits
// give 0). Values beyond 32 bits are held at the nearest end: this program never writes them.
int32_t leadingInt32(const std::string& text);
// value + amount, held at INT32_MAX: counters read from a file may already sit at the top.
int32_t addHeld(int32_t value, uint32_t amount);

}  // namespace library
