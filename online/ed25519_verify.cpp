/*
 * Verifies an Ed25519 signature by computing [s]B - [h]A and comparing its encoding with R, the
 * signature's first half; s is the second half and h the SHA-512 of R, key and message modulo the
 * group order. decodeNegated supplies -A, reduceModOrder h, scalarMult and pointAdd the sum, and
 * pointEncode the bytes to compare. Below them the field functions calculate modulo p = 2^255 - 19
 * on loosely reduced limbs. A value has one fixed form only after fieldPack, so comparisons and
 * parity go through it.
 */
#include "online/ed25519_verify.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "online/sha512.h"

namespace online {

namespace {

// An element of GF(2^255 - 19): limb i weighs 2^(16 i). Limbs may leave 0..65535 between
// carry passes; 16-bit limbs keep every product sum, and its fold times 38, within int64.
struct Field {
    int64_t limb[16];
};

// Extended coordinates: the affine point is (x/z, y/z), and t = xy/z has to hold too, because
// pointAdd reads it.
struct Point {
    Field x, y, z, t;
};

const Field zero = {};
const Field one = {{1}};
// The curve constant d = -121665/121666 (mod p), lowest limb first like the other constants.
const Field curveD = {{0x78a3, 0x1359, 0x4dca, 0x75eb, 0xd8ab, 0x4141, 0x0a4d, 0x0070, 0xe898,
                       0x7779, 0x4079, 0x8cc7, 0xfe73, 0x2b6f, 0x6cee, 0x5203}};
// 2d mod p. Doubling d passes 2^255, which folds back as 19: the lowest limb is 2 * 0x78a3 + 19 =
// 0xf159.
const Field curveD2 = {{0xf159, 0x26b2, 0x9b94, 0xebd6, 0xb156, 0x8283, 0x149a, 0x00e0, 0xd130,
                        0xeef3, 0x80f2, 0x198e, 0xfce7, 0x56df, 0xd9dc, 0x2406}};
// Its square is -1; decodeNegated uses it to correct a candidate root.
const Field sqrtMinusOne = {{0xa0b0, 0x4a0e, 0x1b27, 0xc4ee, 0xe478, 0xad2f, 0x1806, 0x2f43, 0xd7a7,
                             0x3dfb, 0x0099, 0x2b4d, 0xdf0b, 0x4fc1, 0x2480, 0x2b83}};
// The generator B with y = 4/5, z = 1 and t = xy already worked out.
const Point basePoint = {
    {{0xd51a, 0x8f25, 0x2d60, 0xc956, 0xa7b2, 0x9525, 0xc760, 0x692c, 0xdc5c, 0xfdd6, 0xe231,
      0xc0a4, 0x53fe, 0xcd6e, 0x36d3, 0x2169}},
    {{0x6658, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666,
      0x6666, 0x6666, 0x6666, 0x6666, 0x6666}},
    {{1}},
    {{0xdda3, 0xa5b7, 0x8ab3, 0x6dde, 0x52f5, 0x7751, 0x9f80, 0x20f0, 0xe37d, 0x64ab, 0x4e8e,
      0x66ea, 0x7665, 0xd78b, 0x5f0f, 0x6787}},
};
// The group order L, little-endian.
const uint8_t groupOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// One carry pass. The 65536 added first comes off again as the 1 taken from the carry: a limb of
// -1 becomes 65535 and the next limb loses 1. The top carry goes into limb 0 after that limb was
// handled, so one pass may leave it out of range and callers run several.
void fieldCarry(Field& a) {
    for (int i = 0; i < 16; i++) {
        a.limb[i] += 65536;
        const int64_t carry = a.limb[i] >> 16;  // arithmetic: a negative limb borrows
        if (i < 15) {
            a.limb[i + 1] += carry - 1;
        } else {
            a.limb[0] += 38 * (carry - 1);  // 2^256 = 38 (mod p)
        }
        a.limb[i] -= carry * 65536;
    }
}

// No carry here or in fieldSub: the few sums and differences taken between products leave limbs
// that fieldMul still has room for.
Field fieldAdd(const Field& a, const Field& b) {
    Field r;
    for (int i = 0; i < 16; i++) r.limb[i] = a.limb[i] + b.limb[i];
    return r;
}

Field fieldSub(const Field& a, const Field& b) {
    Field r;
    for (int i = 0; i < 16; i++) r.limb[i] = a.limb[i] - b.limb[i];
    return r;
}

Field fieldMul(const Field& a, const Field& b) {
    int64_t sums[31] = {};
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) sums[i + j] += a.limb[i] * b.limb[j];
    }
    // Limb i + 16 weighs 2^256 times limb i, and 2^256 is 2 * 19 = 38 modulo p. sums[15] has no
    // partner, as the highest index is 30.
    for (int i = 0; i < 15; i++) sums[i] += 38 * sums[i + 16];
    Field r;
    for (int i = 0; i < 16; i++) r.limb[i] = sums[i];
    fieldCarry(r);
    fieldCarry(r);
    return r;
}

Field fieldSquare(const Field& a) {
    return fieldMul(a, a);
}

// Swaps a and b when `bit` is 1, by masks rather than a branch.
void fieldSwap(Field& a, Field& b, int64_t bit) {
    // All ones for 1 and zero for 0; another value of `bit` would mix the two numbers.
    const int64_t mask = -bit;
    for (int i = 0; i < 16; i++) {
        const int64_t flip = mask & (a.limb[i] ^ b.limb[i]);
        a.limb[i] ^= flip;
        b.limb[i] ^= flip;
    }
}

void fieldPack(uint8_t out[32], const Field& a) {
    Field t = a;
    fieldCarry(t);
    fieldCarry(t);
    fieldCarry(t);
    // Now 0 <= t < 2^256; two conditional subtractions of p leave the canonical value.
    for (int round = 0; round < 2; round++) {
        Field m;
        // m = t - p, with p's limbs being 0xffed, fourteen times 0xffff, and 0x7fff. Bit 16 of a
        // limb shows whether it borrowed from the next.
        m.limb[0] = t.limb[0] - 0xffed;
        for (int i = 1; i < 15; i++) {
            m.limb[i] = t.limb[i] - 0xffff - ((m.limb[i - 1] >> 16) & 1);
            m.limb[i - 1] &= 0xffff;
        }
        m.limb[15] = t.limb[15] - 0x7fff - ((m.limb[14] >> 16) & 1);
        m.limb[14] &= 0xffff;
        const int64_t borrow = (m.limb[15] >> 16) & 1;
        // No borrow means t was at least p, and the difference takes its place. For t = p + 5 the
        // first round leaves 5; the second borrows and keeps it.
        fieldSwap(t, m, 1 - borrow);
    }
    for (int i = 0; i < 16; i++) {
        out[2 * i] = uint8_t(t.limb[i] & 0xff);
        out[2 * i + 1] = uint8_t((t.limb[i] >> 8) & 0xff);
    }
}

Field fieldUnpack(const uint8_t in[32]) {
    Field r;
    for (int i = 0; i < 16; i++) r.limb[i] = in[2 * i] | int64_t(in[2 * i + 1]) << 8;
    // The top bit isn't part of y: it holds the sign of x, which decodeNegated reads from the key
    // itself.
    r.limb[15] &= 0x7fff;
    return r;
}

int fieldNotEqual(const Field& a, const Field& b) {
    // Both are packed first, as equal values can have different limbs.
    uint8_t pa[32], pb[32];
    fieldPack(pa, a);
    fieldPack(pb, b);
    uint8_t diff = 0;
    for (int i = 0; i < 32; i++) diff |= pa[i] ^ pb[i];
    return diff;
}

int fieldParity(const Field& a) {
    uint8_t packed[32];
    // Parity needs the canonical value: p is odd, so x and x + p differ in their lowest bit.
    fieldPack(packed, a);
    return packed[0] & 1;
}

// a^(p - 2) = 1/a. The exponent 2^255 - 21 has every bit set from 254 down except bits 4 and 2.
Field fieldInvert(const Field& a) {
    // Starting from a accounts for bit 254. Each round then doubles the exponent by squaring and
    // adds 1 by multiplying. An input of 0 gives 0.
    Field r = a;
    for (int bit = 253; bit >= 0; bit--) {
        r = fieldSquare(r);
        if (bit != 4 && bit != 2) r = fieldMul(r, a);
    }
    return r;
}

// a^((p - 5) / 8). The exponent 2^252 - 3 has every bit set from 251 down except bit 1.
Field fieldPowP58(const Field& a) {
    Field r = a;
    for (int bit = 250; bit >= 0; bit--) {
        r = fieldSquare(r);
        if (bit != 1) r = fieldMul(r, a);
    }
    return r;
}

// p := p + q in extended coordinates; the formula is complete, so it also doubles.
void pointAdd(Point& p, const Point& q) {
    const Field a = fieldMul(fieldSub(p.y, p.x), fieldSub(q.y, q.x));
    const Field b = fieldMul(fieldAdd(p.y, p.x), fieldAdd(q.y, q.x));
    const Field c = fieldMul(fieldMul(p.t, curveD2), q.t);
    const Field zz = fieldMul(p.z, q.z);
    const Field d = fieldAdd(zz, zz);
    const Field e = fieldSub(b, a);
    const Field f = fieldSub(d, c);
    const Field g = fieldAdd(d, c);
    const Field h = fieldAdd(b, a);
    // p is written only after the last read of either operand, so q may be p itself, as in
    // scalarMult's doubling.
    p.x = fieldMul(e, f);
    p.y = fieldMul(g, h);
    p.z = fieldMul(f, g);
    p.t = fieldMul(e, h);
}

void pointSwap(Point& p, Point& q, int64_t bit) {
    fieldSwap(p.x, q.x, bit);
    fieldSwap(p.y, q.y, bit);
    fieldSwap(p.z, q.z, bit);
    fieldSwap(p.t, q.t, bit);
}

// [s]q for a little-endian 32-byte scalar, one add and one double per bit whatever its value.
Point scalarMult(const uint8_t scalar[32], Point q) {
    // The neutral element, x = 0 and y = 1.
    Point p = {zero, one, one, zero};
    for (int i = 255; i >= 0; i--) {
        const int64_t bit = (scalar[i / 8] >> (i % 8)) & 1;
        // Between rounds q - p equals the original point Q. For the scalar 2, the leading zeros
        // leave p neutral and q = Q, the 1 bit gives p = Q and q = 2Q, and the 0 bit gives p = 2Q
        // and q = 3Q.
        pointSwap(p, q, bit);
        pointAdd(q, p);
        pointAdd(p, p);
        pointSwap(p, q, bit);
    }
    return p;
}

void pointEncode(uint8_t out[32], const Point& p) {
    const Field zInverse = fieldInvert(p.z);
    const Field x = fieldMul(p.x, zInverse);
    const Field y = fieldMul(p.y, zInverse);
    fieldPack(out, y);
    // The packed y is below 2^255, so its top bit is free for the parity of x.
    out[31] ^= uint8_t(fieldParity(x) << 7);
}

// Decodes the key as -A; false when its y has no matching x.
bool decodeNegated(Point& out, const uint8_t key[32]) {
    const Field y = fieldUnpack(key);
    const Field y2 = fieldSquare(y);
    // The curve equation gives x^2 = u/v with u = y^2 - 1 and v = dy^2 + 1.
    const Field u = fieldSub(y2, one);
    const Field v = fieldAdd(fieldMul(curveD, y2), one);
    const Field v3 = fieldMul(fieldSquare(v), v);
    const Field v7 = fieldMul(fieldSquare(v3), v);
    // A candidate for the root of u/v, found with one power and no separate inversion.
    Field x = fieldMul(fieldMul(u, v3), fieldPowP58(fieldMul(u, v7)));
    // Where v x^2 came out as -u, the factor turns it into u. If the second test still fails, u/v
    // has no square root and the key is no point of the curve.
    if (fieldNotEqual(fieldMul(v, fieldSquare(x)), u)) x = fieldMul(x, sqrtMinusOne);
    if (fieldNotEqual(fieldMul(v, fieldSquare(x)), u)) return false;
    // -x has the opposite parity of a nonzero x, so negating when the parity matches the key's
    // sign bit yields -A.
    if (fieldParity(x) == (key[31] >> 7)) x = fieldSub(zero, x);
    out = {x, y, one, fieldMul(x, y)};
    return true;
}

bool belowGroupOrder(const uint8_t s[32]) {
    // Compares from the most significant byte down; s equal to L is refused as well. Without this
    // bound s + L would give the same point, and one message would have a second valid signature.
    for (int i = 31; i >= 0; i--) {
        if (s[i] != groupOrder[i]) return s[i] < groupOrder[i];
    }
    return false;
}

// The 64-byte digest, a little-endian 512-bit number, modulo L. Bit by bit, from the top:
// r stays below L < 2^253, so 2r + 1 fits the eight 32-bit words.
void reduceModOrder(uint8_t out[32], const uint8_t digest[64]) {
    uint32_t order[8], r[8] = {};
    for (int i = 0; i < 8; i++) {
        order[i] = uint32_t(groupOrder[4 * i]) | uint32_t(groupOrder[4 * i + 1]) << 8 |
                   uint32_t(groupOrder[4 * i + 2]) << 16 | uint32_t(groupOrder[4 * i + 3]) << 24;
    }
    for (int bit = 511; bit >= 0; bit--) {
        // Runs from the top word down, so that r[i - 1] still has its old top bit when it is read.
        for (int i = 7; i > 0; i--) r[i] = r[i] << 1 | r[i - 1] >> 31;
        r[0] = r[0] << 1 | ((digest[bit / 8] >> (bit % 8)) & 1);
        uint32_t less[8];
        uint64_t borrow = 0;
        for (int i = 0; i < 8; i++) {
            const uint64_t d = uint64_t(r[i]) - order[i] - borrow;
            less[i] = uint32_t(d);
            // A negative difference wraps around in 64 bits and sets bit 32: 0 - 1 gives a borrow
            // of 1.
            borrow = (d >> 32) & 1;
        }
        // No borrow means r >= L. One subtraction is enough, because 2r + 1 stays below 2L.
        if (!borrow) std::memcpy(r, less, sizeof r);
    }
    for (int i = 0; i < 32; i++) out[i] = uint8_t(r[i / 4] >> (8 * (i % 4)));
}

}  // namespace

int ed25519Verify(const std::array<uint8_t, 64>& signature, const void* message, uint64_t length,
                  const std::array<uint8_t, 32>& publicKey) {
    const uint8_t* r = signature.data();
    const uint8_t* s = signature.data() + 32;
    if (!belowGroupOrder(s)) return 0;

    Point negatedKey;
    if (!decodeNegated(negatedKey, publicKey.data())) return 0;

    // A length this close to the top of the address space would wrap the buffer's size.
    if (length > std::numeric_limits<size_t>::max() - 64) return 0;
    const size_t hashedLength = size_t(length) + 64;
    // Running out of memory gives 0, the same answer as a signature that doesn't match.
    std::unique_ptr<uint8_t[]> hashed(new (std::nothrow) uint8_t[hashedLength]);
    if (!hashed) return 0;
    // The scheme fixes the order R, key, message; another order would give another h.
    std::memcpy(hashed.get(), r, 32);
    std::memcpy(hashed.get() + 32, publicKey.data(), 32);
    if (length > 0) std::memcpy(hashed.get() + 64, message, size_t(length));
    uint8_t digest[64];
    sha512(hashed.get(), hashedLength, digest);
    hashed.reset();

    uint8_t h[32];
    reduceModOrder(h, digest);

    Point sum = scalarMult(h, negatedKey);
    pointAdd(sum, scalarMult(s, basePoint));
    uint8_t encoded[32];
    pointEncode(encoded, sum);

    // R is compared as bytes and isn't decoded, so an R in another form than pointEncode writes
    // doesn't match.
    uint8_t diff = 0;
    for (int i = 0; i < 32; i++) diff |= encoded[i] ^ r[i];
    return diff == 0 ? 1 : 0;
}

}  // namespace online
