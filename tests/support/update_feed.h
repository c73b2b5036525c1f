#pragma once
// The publisher's side of the update feed for the updater's tests: an Ed25519 key made fresh by
// OpenSSL, the signed text written out here rather than taken from the code under test, and the
// feed's JSON.
#include <openssl/evp.h>

#include <string>

#include "platform/platform_names.h"
#include "tests/support/update_archives.h"

namespace updatetest {

// The publisher's side: an Ed25519 key made fresh for the run, signing through OpenSSL.
class Signer {
public:
    Signer() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~Signer() { EVP_PKEY_free(key_); }
    std::string publicHex() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &length);
        return hexOf(std::string(reinterpret_cast<char*>(raw), length));
    }
    std::string sign(const std::string& text) const {
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, signature, &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EVP_MD_CTX_free(context);
        return hexOf(std::string(reinterpret_cast<char*>(signature), length));
    }

private:
    EVP_PKEY* key_;
};

inline std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return hexOf(std::string(reinterpret_cast<char*>(digest), length));
}

// What the publisher signs, written out here rather than taken from the code under test.
inline std::string signedLines(int build, const std::string& version, const std::string& zip,
                               const std::string& sha256,
                               const std::string& tag = platform::kUpdateSignatureTag) {
    return tag + "\nbuild=" + std::to_string(build) + "\nversion=" + version + "\nzip=" + zip +
           "\nsha256=" + sha256 + "\n";
}

struct FeedFields {
    std::string build = "199";  // the raw JSON value
    std::string version = "0.21.0";
    bool hasVersion = true;
    std::string zip = "/download/quorvex-halvorn-199.zip";
    std::string sha256;
    std::string sig;
};

inline std::string feedJson(const FeedFields& fields) {
    std::string json = "{\n  \"build\": " + fields.build + ",\n";
    if (fields.hasVersion) json += "  \"version\": \"" + fields.version + "\",\n";
    return json + "  \"zip\": \"" + fields.zip + "\",\n  \"sha256\": \"" + fields.sha256 +
           "\",\n  \"notes\": \"ignored\",\n  \"sig\": \"" + fields.sig + "\"\n}\n";
}

}  // namespace updatetest
