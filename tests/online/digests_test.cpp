/*
 * Checks the SHA-256 and SHA-512 code in two ways: against fixed digests, and against OpenSSL on
 * reproducible pseudo-random input. The helpers turn a digest into lowercase hex, so results
 * compare as strings and a mismatch prints readably. The streaming Sha256 is checked against the
 * one-call function, by calling add() on random pieces and then finish() once.
 */
#include "online/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "online/sha512.h"
#include "tests/online/hex_bytes.h"

using namespace online;

namespace {

using qxtest::hexFromBytes;
using qxtest::noiseBytes;

std::string opensslDigest(const EVP_MD* md, const std::vector<uint8_t>& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // OpenSSL writes the real digest length into size, 32 or 64 bytes for the two algorithms used
    // here, so one helper serves both.
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &size, md, nullptr), 1);
    return hexFromBytes(out, size);
}

std::string ourSha256(const std::vector<uint8_t>& data) {
    uint8_t out[32];
    online::sha256(data.data(), data.size(), out);
    return hexFromBytes(out, 32);
}

std::string ourSha512(const std::vector<uint8_t>& data) {
    uint8_t out[64];
    online::sha512(data.data(), data.size(), out);
    return hexFromBytes(out, 64);
}

TEST(Sha256Test, PublishedDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The 56-byte message is the shortest that spills over: 56 bytes, one marker byte and an
    // 8-byte length make 65, one more than a block holds.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ourSha256({c.message.begin(), c.message.end()}), c.digest)
            << c.message.size() << " bytes";
    }
}

// Every length across the first blocks covers each way the closing bytes fall: lengths 56 to 63
// modulo 64 (SHA-256) and 112 to 127 modulo 128 (SHA-512) need an extra block.
TEST(Sha512Test, PublishedDigests) {
    const std::string abc = "abc";
    // These 112 bytes do the same for SHA-512: 112 + 1 + 16 = 129, one more than its 128-byte
    // block.
    const std::string twoBlocks =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
        "nopqrsmnopqrstnopqrstu";
    EXPECT_EQ(ourSha512({abc.begin(), abc.end()}),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836"
              "ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(ourSha512({twoBlocks.begin(), twoBlocks.end()}),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4"
              "331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
}

TEST(DigestsTest, MatchOpensslForEveryShortLengthAndLongInputs) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; n++) lengths.push_back(n);
    // 65536 + 57 leaves 57 bytes after the last full 64-byte block, so a long input also needs
    // SHA-256's extra closing block.
    lengths.insert(lengths.end(), {1000, 4096, 65536 + 57, 1000003});
    for (size_t n : lengths) {
        const std::vector<uint8_t> data = noiseBytes(n, uint32_t(n));
        EXPECT_EQ(ourSha256(data), opensslDigest(EVP_sha256(), data)) << n << " bytes";
        EXPECT_EQ(ourSha512(data), opensslDigest(EVP_sha512(), data)) << n << " bytes";
    }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheOneCallDigest) {
    const std::vector<uint8_t> data = noiseBytes(20000, 7);
    const std::string whole = ourSha256(data);
    for (uint32_t seed = 1; seed <= 20; seed++) {
        std::mt19937 random(seed);
        // Pieces up to 200 bytes, zero-length ones included, cross the block edge every way.
        std::uniform_int_distribution<size_t> pieceSize(0, seed % 2 ? 200 : 70);
        online::Sha256 running;
        size_t at = 0;
        while (at < data.size()) {
            // The cap keeps the last piece inside the data. A zero-length piece leaves the
            // position where it was, and the loop simply draws again.
            const size_t take = std::min(pieceSize(random), data.size() - at);
            running.add(data.data() + at, take);
            at += take;
        }
        const std::array<uint8_t, 32> digest = running.finish();
        EXPECT_EQ(hexFromBytes(digest.data(), 32), whole) << "seed " << seed;
    }
}

}  // namespace
