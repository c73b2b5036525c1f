/*
 * Turns random bytes into text, one letter for each byte.
 */
#include "online/random_text.h"

#include <vector>

#include "platform/random_bytes.h"

namespace online {

const char* const randomCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

std::string randomCode(int32_t n) {
    if (n <= 0) return "";
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    platform::randomBytes(bytes.data(), bytes.size());
    std::string code;
    code.reserve(bytes.size());
    // 57 is the alphabet's length, so the index stays inside it: byte 60 gives 3, the letter D.
    for (unsigned char b : bytes) code += randomCodeAlphabet[b % 57];
    return code;
}

}  // namespace online
