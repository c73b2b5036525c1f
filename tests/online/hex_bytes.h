/*
 * Converts between hex text and bytes, and produces repeatable test data from a seed.
 */
#pragma once
// Hexadecimal text and bytes for the hash and signature tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

inline std::vector<uint8_t> bytesFromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    // An unpaired last digit is dropped: "abc" gives the single byte 0xab. Characters that are not
    // hex make std::stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string hexFromBytes(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; i++) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Reproducible pseudo-random bytes.
inline std::vector<uint8_t> noiseBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    // The shifts below can never leave a zero state, so the added 1 gives seed 0 a usable start.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 24);
    }
    return out;
}

}  // namespace qxtest
