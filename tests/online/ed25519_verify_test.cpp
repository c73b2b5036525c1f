/*
 * Tests Ed25519 verification, where 1 means accepted and 0 refused, against fixed vectors, OpenSSL
 * signatures and hand-built edge cases. Hex text becomes fixed-size arrays through arrayFromHex,
 * and verify() passes them on with the message in an exactly sized buffer. OpensslSigner supplies
 * key pairs whose signatures must be accepted, and the tests then alter one input at a time and
 * expect a refusal. A signature is 64 bytes: the encoded point R first, then the number S in
 * little-endian order.
 */
#include "online/ed25519_verify.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/online/hex_bytes.h"

using namespace online;

namespace {

using Signature = std::array<uint8_t, 64>;
using Key = std::array<uint8_t, 32>;
using qxtest::bytesFromHex;

// A wrong length records a test failure but does not stop the caller. Short input is padded with
// zero bytes and long input is cut at N, so the copy stays inside both buffers.
template <size_t N>
std::array<uint8_t, N> arrayFromHex(const std::string& hex) {
    const std::vector<uint8_t> bytes = bytesFromHex(hex);
    std::array<uint8_t, N> out{};
    EXPECT_EQ(bytes.size(), N) << hex;
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// The message always sits in a buffer of exactly its length, so a read past it is caught.
int verify(const Signature& signature, const std::vector<uint8_t>& message, const Key& key) {
    // A zero-length new[] still yields a non-null pointer, so an empty message sent through here
    // does not cover the null-pointer case. PublishedVectorsVerify calls ed25519Verify directly
    // for that.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[message.size()]);
    std::copy(message.begin(), message.end(), exact.get());
    return online::ed25519Verify(signature, exact.get(), message.size(), key);
}

// A key pair and signatures made by OpenSSL.
struct OpensslSigner {
    // The checks are EXPECT rather than ASSERT because a fatal GoogleTest assertion returns from
    // its function, which a constructor does not allow.
    OpensslSigner() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EXPECT_EQ(EVP_PKEY_keygen_init(context), 1);
        // Key generation allocates a new EVP_PKEY because key is still null here: the member's
        // initializer has run before the constructor body. The destructor owns and frees the
        // result.
        EXPECT_EQ(EVP_PKEY_keygen(context, &key), 1);
        EVP_PKEY_CTX_free(context);
        size_t size = publicKey.size();
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(key, publicKey.data(), &size), 1);
    }
    ~OpensslSigner() { EVP_PKEY_free(key); }
    // A copy would hold the same key pointer, and both destructors would free it.
    OpensslSigner(const OpensslSigner&) = delete;
    OpensslSigner& operator=(const OpensslSigner&) = delete;

    Signature sign(const std::vector<uint8_t>& message) const {
        Signature signature{};
        // On entry size tells OpenSSL how much room there is, and on return it holds the length
        // written.
        size_t size = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so the digest argument must be null, and the whole message
        // goes into a single EVP_DigestSign call.
        EXPECT_EQ(EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key), 1);
        EXPECT_EQ(EVP_DigestSign(context, signature.data(), &size, message.data(), message.size()),
                  1);
        EVP_MD_CTX_free(context);
        return signature;
    }

    EVP_PKEY* key = nullptr;
    Key publicKey{};
};

// S + L as a 32-byte little-endian number (S < L < 2^253, so it cannot overflow).
Signature withSPlusOrder(Signature signature) {
    // L in little-endian order: 16 low bytes, 15 zero bytes and a top byte of 0x10, which stands
    // for 2^252.
    const Key order =
        arrayFromHex<32>("edd3f55c1a631258d69cf7a2def9de14" + std::string(30, '0') + "10");
    unsigned carry = 0;
    for (int i = 0; i < 32; i++) {
        // Schoolbook addition from the lowest byte up, touching only the S half. If the first byte
        // of S is 0x20, then 0x20 + 0xed = 0x10d, so 0x0d is stored and 1 is carried into the next
        // byte.
        const unsigned sum = signature[32 + i] + order[i] + carry;
        signature[32 + i] = uint8_t(sum);
        carry = sum >> 8;
    }
    return signature;
}

TEST(Ed25519VerifyTest, PublishedVectorsVerify) {
    struct Case {
        const char* key;
        const char* message;
        const char* signature;
    };
    const Case cases[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e397"
         "01cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f361"
         "3d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f76"
         "0984dc6594a7c15e9716ed28dc027beceea1ec40a"},
        // The message is SHA-512("abc").
        {"ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c2"
         "3a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
         "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c"
         "66431e0303dca179c138ac17ad9bef1177331a704"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            verify(arrayFromHex<64>(c.signature), bytesFromHex(c.message), arrayFromHex<32>(c.key)),
            1)
            << c.key;
    }
    // An empty message may come as a null pointer.
    EXPECT_EQ(online::ed25519Verify(arrayFromHex<64>(cases[0].signature), nullptr, 0,
                                    arrayFromHex<32>(cases[0].key)),
              1);
}

// Lengths 48 to 63 modulo 128 put the hashed text (message plus 64 bytes) into a two-block
// closing piece.
TEST(Ed25519VerifyTest, OpensslSignaturesVerifyAndTamperedOnesDoNot) {
    const OpensslSigner signer, otherSigner;
    // With the 64 bytes of R and key in front, 47 makes 111 hashed bytes and still closes in one
    // block, while 48 makes 112 and needs two. 63 is the last such length, and 64 fills a block
    // exactly.
    for (size_t length : {0, 1, 47, 48, 63, 64, 1000, 70000}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::vector<uint8_t> message = qxtest::noiseBytes(length, uint32_t(length) + 3);
        const Signature signature = signer.sign(message);
        EXPECT_EQ(verify(signature, message, signer.publicKey), 1);

        std::vector<uint8_t> longer = message;
        // Even an added zero byte must change the result, since the length is part of what is
        // hashed.
        longer.push_back(0);
        EXPECT_EQ(verify(signature, longer, signer.publicKey), 0);
        // An empty message has no byte to change or drop. At length 1 the changed byte is index 0
        // and the shortened message is empty.
        if (length > 0) {
            std::vector<uint8_t> changed = message;
            changed[length / 2] ^= 0x10;
            EXPECT_EQ(verify(signature, changed, signer.publicKey), 0);
            EXPECT_EQ(verify(signature, {message.begin(), message.end() - 1}, signer.publicKey), 0);
        }
        Signature badR = signature, badS = signature;
        // Index 5 lies in R and index 40 is byte 8 of S, so each half of the signature is damaged
        // separately.
        badR[5] ^= 0x01;
        badS[40] ^= 0x80;
        EXPECT_EQ(verify(badR, message, signer.publicKey), 0);
        EXPECT_EQ(verify(badS, message, signer.publicKey), 0);
        // The same point equation holds for S + L; only the range check refuses it.
        EXPECT_EQ(verify(withSPlusOrder(signature), message, signer.publicKey), 0);
        EXPECT_EQ(verify(signature, message, otherSigner.publicKey), 0);
        EXPECT_EQ(verify(otherSigner.sign(message), message, signer.publicKey), 0);
    }
}

// One bit of every byte, its place moving from byte to byte.
TEST(Ed25519VerifyTest, EveryByteOfSignatureKeyAndMessageCounts) {
    const OpensslSigner signer;
    const std::vector<uint8_t> message = {'q', 'v', 'x'};
    const Signature signature = signer.sign(message);
    // Without this accepted baseline, the refusals below would prove nothing. ASSERT therefore
    // ends the test if it fails.
    ASSERT_EQ(verify(signature, message, signer.publicKey), 1);
    for (size_t i = 0; i < signature.size(); i++) {
        Signature changed = signature;
        // Byte 0 loses or gains bit 0, byte 9 bit 1 and byte 63 bit 7. The key loop below runs the
        // other way, from bit 7 of byte 0 to bit 0 of byte 31.
        changed[i] ^= uint8_t(1 << (i % 8));
        EXPECT_EQ(verify(changed, message, signer.publicKey), 0) << "signature byte " << i;
    }
    for (size_t i = 0; i < signer.publicKey.size(); i++) {
        Key changed = signer.publicKey;
        changed[i] ^= uint8_t(0x80 >> (i % 8));
        EXPECT_EQ(verify(signature, message, changed), 0) << "key byte " << i;
    }
    for (size_t i = 0; i < message.size(); i++) {
        std::vector<uint8_t> changed = message;
        // The shift gives bits 5, 6 and 7 for the three message bytes. In a longer message, a
        // fourth byte would shift the bit out of the uint8_t and stay unchanged.
        changed[i] ^= uint8_t(1 << (i + 5));
        EXPECT_EQ(verify(signature, changed, signer.publicKey), 0) << "message byte " << i;
    }
}

// With the neutral element as key, [h]A vanishes whatever the message, so the equation reduces
// to R = [S]B: this shows the range check on S, the lenient key decoding and the byte-wise
// comparison with R apart from the hash.
TEST(Ed25519VerifyTest, RangeOfSKeyDecodingAndRComparison) {
    // The neutral element is x = 0, y = 1. An encoding is y in little-endian order, with the sign
    // of x in the top bit of the last byte, which is why the next variant ends in 80.
    const std::string neutral = "01" + std::string(62, '0');
    const std::string neutralWithSignBit = "01" + std::string(60, '0') + "80";
    // p = 2^255 - 19 is ed, thirty ff bytes and 7f, so p + 1 starts with ee. Reduced modulo p it
    // is 1, the neutral element's y again.
    const std::string neutralPlusP = "ee" + std::string(60, 'f') + "7f";  // y = p + 1
    const std::string noSquareRoot = "02" + std::string(62, '0');         // y = 2 has no x
    const std::string base = "58" + std::string(62, '6');
    // Negating a point flips only the sign of x: the last byte 0x66 with its top bit set is 0xe6.
    const std::string minusBase = "58" + std::string(60, '6') + "e6";
    const std::string sZero = std::string(64, '0');
    const std::string sOne = "01" + std::string(62, '0');
    const std::string sOrderMinusOne =
        "ecd3f55c1a631258d69cf7a2def9de14" + std::string(30, '0') + "10";
    const std::string sOrder = "edd3f55c1a631258d69cf7a2def9de14" + std::string(30, '0') + "10";
    const std::string sOrderPlusOne =
        "eed3f55c1a631258d69cf7a2def9de14" + std::string(30, '0') + "10";
    struct Case {
        const char* what;
        std::string key, r, s;
        int valid;
    };
    // L times B is neutral, so [L - 1]B is -B, and both S = L and S = L + 1 satisfy the equation.
    // Those two rows can therefore fail only through the range check. The p + 1 encoding is
    // accepted as a key but refused as R, because R is compared as bytes with the computed point's
    // own encoding.
    const Case cases[] = {
        {"S = 0 gives the neutral element", neutral, neutral, sZero, 1},
        {"S = 1 gives B", neutral, base, sOne, 1},
        {"S = L - 1 passes the range check", neutral, minusBase, sOrderMinusOne, 1},
        {"S = L is refused though [L]B is neutral", neutral, neutral, sOrder, 0},
        {"S = L + 1 is refused though [L + 1]B = B", neutral, base, sOrderPlusOne, 0},
        {"all-ones S", neutral, neutral, std::string(64, 'f'), 0},
        {"wrong R", neutral, minusBase, sOne, 0},
        {"a non-canonical R is never decoded", neutral, neutralPlusP, sZero, 0},
        {"a key's y of p or above is reduced", neutralPlusP, neutral, sZero, 1},
        {"x = 0 with the sign bit is taken", neutralWithSignBit, neutral, sZero, 1},
        {"a key without a square root", noSquareRoot, neutral, sZero, 0},
    };
    for (const Case& c : cases) {
        const Signature signature = arrayFromHex<64>(c.r + c.s);
        const Key key = arrayFromHex<32>(c.key);
        // Two different messages give two different hashes, yet the expected result is the same
        // for both, because the hash has no influence with these keys.
        for (const std::vector<uint8_t>& message :
             {std::vector<uint8_t>{}, std::vector<uint8_t>{'x', 'y'}}) {
            EXPECT_EQ(verify(signature, message, key), c.valid)
                << c.what << ", " << message.size() << " bytes";
        }
    }
}

TEST(Ed25519VerifyTest, MalformedInputsNeverVerify) {
    const OpensslSigner signer;
    const std::vector<uint8_t> message = {'u', 'p', 'd', 'a', 't', 'e'};
    const Signature zeros{};
    Signature ones;
    // Read as a number, the S half is now 2^256 - 1, far above L, so it is out of range whatever
    // the key.
    ones.fill(0xff);
    const Key zeroKey{};
    Key onesKey;
    onesKey.fill(0xff);
    EXPECT_EQ(verify(zeros, message, signer.publicKey), 0);
    EXPECT_EQ(verify(ones, message, signer.publicKey), 0);
    EXPECT_EQ(verify(signer.sign(message), message, zeroKey), 0);
    EXPECT_EQ(verify(signer.sign(message), message, onesKey), 0);
    // A key whose y has no square root refuses every signature, valid ones of other keys too.
    const Key noSquareRoot = arrayFromHex<32>("02" + std::string(62, '0'));
    EXPECT_EQ(verify(signer.sign(message), message, noSquareRoot), 0);
}

}  // namespace
