#pragma once
// Bytes from the kernel's random source (on Windows the system's random number generator).
#include <cstddef>

namespace platform {

// Fills buffer with count bytes from getrandom(2).
void randomBytes(unsigned char* buffer, size_t count);

}  // namespace platform
