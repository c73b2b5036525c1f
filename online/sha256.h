#pragma once
// SHA-256 (FIPS 180-4): one call over a buffer, or a running state fed piece by piece so that a
// download of any size is hashed in constant memory. No global state; safe on any thread.
#include <array>
#include <cstddef>
#include <cstdint>

namespace online {

// The 32 digest bytes of `length` bytes at `data` into `out`.
void sha256(const void* data, size_t length, uint8_t out[32]);

// A running SHA-256. A new object is started; it belongs to one caller at a time.
struct Sha256 {
    // Hashes `count` more bytes.
    void add(const void* bytes, size_t count);
    // Closes the message and gives the digest: the state words, big-endian. The state is spent.
    std::array<uint8_t, 32> finish();
    // The compression function over one 64-byte block.
    void transform(const uint8_t block[64]);

    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block[64] = {};
    uint64_t fill = 0;   // bytes waiting in `block`, 0 to 63 between calls
    uint64_t total = 0;  // bytes added since the start
};

}  // namespace online
