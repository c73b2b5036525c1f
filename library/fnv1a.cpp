#include "library/fnv1a.h"

#include <cstdio>

namespace library {

namespace {

// Not the textbook offset basis (0xCBF29CE484222325, decimal 14695981039346656037): this is
// that number's decimal digits with the last one dropped (1469598103934665603). Keep it:
// journal folder names made on other devices depend on it.
constexpr uint64_t kStartValue = 0x14650FB0739D0383ULL;
constexpr uint64_t kPrime = 0x100000001B3ULL;

}  // namespace

uint64_t fnv1a(const std::string& bytes) {
    uint64_t value = kStartValue;
    for (const char c : bytes) {
        value ^= static_cast<unsigned char>(c);
        value *= kPrime;
    }
    return value;
}

std::string fnv1aText(const std::string& bytes) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
    return text;
}

}  // namespace library
