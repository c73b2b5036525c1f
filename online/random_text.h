#pragma once
// Random texts for pairing ids, short codes and link ids, from the kernel's random source
// (platform/random_bytes.h).
#include <cstddef>
#include <cstdint>
#include <string>

namespace online {

// The 57 letters of randomCode: upper case without I and O, lower case without l, digits 2-9.
extern const char* const randomCodeAlphabet;

// n letters of randomCodeAlphabet, byte b giving the letter at b mod 57; empty for n <= 0.
std::string randomCode(int32_t n);

}  // namespace online
