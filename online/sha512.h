#pragma once
// SHA-512 (FIPS 180-4) as the signature check needs it: the digest of a whole buffer. The
// chaining state is kept as 64 bytes, the eight 64-bit words each big-endian.
#include <cstdint>

namespace online {

// The 64 digest bytes of `length` bytes at `data` into `out`.
void sha512(const uint8_t* data, uint64_t length, uint8_t out[64]);

// Compresses every whole 128-byte block of the data into `state`; a shorter tail is left to
// the caller.
void sha512Blocks(uint8_t state[64], const uint8_t* data, uint64_t length);

}  // namespace online
