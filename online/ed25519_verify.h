#pragma once
// Ed25519 signature check (RFC 8032, section 5.1.7), with no cryptography library: pure, no
// global state, safe on any thread. There is no signing and no key generation.
#include <array>
#include <cstdint>

namespace online {

// 1 when `signature` (R then S) signs the `length` bytes at `message` under `publicKey`, else 0:
// also for an S not below the group order, a key that does not decode, and an allocation
// failure. The caller decodes signature and key from text first.
//
// The key is decoded leniently: a y of p or above is reduced, and x = 0 with the sign bit set
// is taken. R is never decoded; it is compared with the canonical encoding of [S]B - [h]A, so a
// non-canonical R never verifies.
int ed25519Verify(const std::array<uint8_t, 64>& signature, const void* message, uint64_t length,
                  const std::array<uint8_t, 32>& publicKey);

}  // namespace online
