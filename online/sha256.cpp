/*
 * Computes SHA-256 over input arriving in pieces of any size. Bytes gather in a 64-byte block, and
 * each full block is mixed into eight state words. Finishing sends the padding and message length
 * through the same path, then writes the state out as the digest. An object therefore serves one
 * message: add as often as needed, then finish once.
 */
#include "online/sha256.h"

#include <algorithm>
#include <cstring>

namespace online {

namespace {

const uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

inline uint32_t rotr(uint32_t x, int n) {
    // n must be 1 to 31, since a shift by 32 is undefined; the callers use 2 to 25.
    return (x >> n) | (x << (32 - n));
}

}  // namespace

void Sha256::transform(const uint8_t bytes[64]) {
    uint32_t w[64];
    for (int t = 0; t < 16; t++) {
        // Bytes are read big-endian, so 61 62 63 80 becomes 0x61626380. The casts come before the
        // shifts because a promoted int could overflow at 24 bits.
        w[t] = uint32_t(bytes[4 * t]) << 24 | uint32_t(bytes[4 * t + 1]) << 16 |
               uint32_t(bytes[4 * t + 2]) << 8 | uint32_t(bytes[4 * t + 3]);
    }
    for (int t = 16; t < 64; t++) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; t++) {
        const uint32_t sum1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const uint32_t choose = (e & f) ^ (~e & g);
        const uint32_t t1 = h + sum1 + choose + roundConstants[t] + w[t];
        const uint32_t sum0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = sum0 + majority;
        // The words move down from h to a, so each is copied before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha256::add(const void* bytes, size_t count) {
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    total += count;
    while (count > 0) {
        // fill is below 64 here, so each pass takes at least one byte. With 60 waiting and 10
        // arriving, 4 complete the block and 6 start the next.
        const size_t take = std::min<size_t>(count, sizeof block - fill);
        std::memcpy(block + fill, in, take);
        fill += take;
        in += take;
        count -= take;
        if (fill == sizeof block) {
            transform(block);
            fill = 0;
        }
    }
}

std::array<uint8_t, 32> Sha256::finish() {
    // Taken before the padding, because add counts padding bytes into total too.
    const uint64_t bits = total * 8;
    const uint8_t marker = 0x80;
    add(&marker, 1);
    // Zeros run until 8 bytes are left in a block. A 3-byte message gets 52; a 60-byte one gets 3
    // to close its block and 56 more in the next.
    const uint8_t zero = 0;
    while (fill != 56) add(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; i++) length[i] = uint8_t(bits >> (56 - 8 * i));
    // These 8 bytes fill the block exactly, which triggers the last transform.
    add(length, 8);
    std::array<uint8_t, 32> digest;
    for (int i = 0; i < 8; i++) {
        digest[4 * i] = uint8_t(state[i] >> 24);
        digest[4 * i + 1] = uint8_t(state[i] >> 16);
        digest[4 * i + 2] = uint8_t(state[i] >> 8);
        digest[4 * i + 3] = uint8_t(state[i]);
    }
    return digest;
}

void sha256(const void* data, size_t length, uint8_t out[32]) {
    Sha256 running;
    running.add(data, length);
    const std::array<uint8_t, 32> digest = running.finish();
    std::memcpy(out, digest.data(), digest.size());
}

}  // namespace online
