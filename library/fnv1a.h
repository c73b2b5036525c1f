#pragma once
// The 64-bit FNV-1a hash that names the journal's game folders and marks the ROM folder list.
#include <cstdint>
#include <string>

namespace library {

uint64_t fnv1a(const std::string& bytes);
// The hash as 16 lower-case hexadecimal digits.
std::string fnv1aText(const std::string& bytes);

}  // namespace library
