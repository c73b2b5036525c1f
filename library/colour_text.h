#pragma once
// Colours as the program's files write them: #RRGGBB or #RRGGBBAA hexadecimal text.
// In memory a colour is packed with red in the lowest byte (0xAABBGGRR), so its bytes are
// red, green, blue, alpha in that order.
#include <cstdint>
#include <string>

namespace library {

constexpr uint32_t packColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(alpha) << 24;
}

// The colour of a 7-byte "#RRGGBB" (alpha 255) or 9-byte "#RRGGBBAA" text, else the fallback.
// The digits are read like strtoul in base 16: reading stops at the first byte that is not a
// digit and the digits before it give the value, so "#12345G" reads as 0x012345.
uint32_t parseHexColour(const std::string& text, uint32_t fallback);

}  // namespace library
