/*
 * Two stateless encoders that walk the input once and build a new string. Both read it as unsigned
 * bytes, so values above 127 still give valid table positions.
 */
#include "online/byte_text.h"

#include <cstdint>

namespace online {

std::string lowerHex(const void* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    const auto* in = static_cast<const uint8_t*>(bytes);
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += digits[in[i] >> 4];
        text += digits[in[i] & 15];
    }
    return text;
}

std::string base64Url(const void* bytes, size_t count) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto* in = static_cast<const uint8_t*>(bytes);
    std::string text;
    size_t i = 0;
    // Three bytes make 24 bits, written as four characters of 6 bits: "Man" becomes "TWFu".
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(group >> shift) & 63];
    }
    const size_t rest = count - i;
    // One byte left gives two characters and two give three, with the missing bits zero: "M"
    // becomes "TQ", "Ma" becomes "TWE".
    if (rest > 0) {
        uint32_t group = uint32_t{in[i]} << 16;
        if (rest == 2) group |= uint32_t{in[i + 1]} << 8;
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        if (rest == 2) text += alphabet[(group >> 6) & 63];
    }
    return text;
}

}  // namespace online
