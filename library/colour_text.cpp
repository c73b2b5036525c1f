/*
 * Turns hexadecimal colour text into a packed colour.
 */
#include "library/colour_text.h"

#include <cstdlib>

namespace library {

uint32_t parseHexColour(const std::string& text, uint32_t fallback) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return fallback;
    const unsigned long value = strtoul(text.c_str() + 1, nullptr, 16);
    const auto byteAt = [value](int shift) { return static_cast<uint8_t>(value >> shift); };
    // Six digits put red at bit 16: "#FF8000" reads as 0xFF8000 and packs to 0xFF0080FF.
    if (text.size() == 7) return packColour(byteAt(16), byteAt(8), byteAt(0), 255);
    return packColour(byteAt(24), byteAt(16), byteAt(8), byteAt(0));
}

}  // namespace library
