/*
 * Holds the store's addresses, checksum, prefixes and size limits for the whole process, each
 * starting at its default. The two site bases live in HttpsBase objects, whose set() decides what
 * is taken; the rest share one mutex. The checksum and prefix setters check the whole value before
 * they lock, so a refusal changes nothing. Getters return copies, which a later set can't alter
 * under the caller.
 */
#include "store/store_endpoints.h"

#include <cctype>
#include <mutex>

#include "online/https_base.h"
#include "platform/text_utils.h"

namespace store {

const char* const defaultBuildbotBase = "https://buildbot.libretro.com";
const char* const defaultSevenZipSiteBase = "https://www.7-zip.org";
const char* const defaultSevenZipExtractorSha256 = "";
const int64_t defaultStoreDownloadLimit = int64_t{1} << 30;
// The 64-bit operand is needed: 4 << 30 is 4294967296, more than a 32-bit int holds.
const int64_t defaultStoreUnpackLimit = int64_t{4} << 30;

namespace {

// Must stay above `prefixes`, which copies it at start-up: globals in one source file are
// initialised in order.
const std::vector<std::string> defaultPrefixes = {
    "https://dl.dolphin-emu.org/",
    "https://www.ppsspp.org/",
    "https://mednafen.github.io/",
    "https://downloads.scummvm.org/",
};

online::HttpsBase buildbot(defaultBuildbotBase);
online::HttpsBase sevenZipSite(defaultSevenZipSiteBase);
std::mutex endpointMutex;
std::string sevenZipSha256 = defaultSevenZipExtractorSha256;
std::vector<std::string> prefixes = defaultPrefixes;
int64_t downloadLimit = defaultStoreDownloadLimit;
int64_t unpackLimit = defaultStoreUnpackLimit;

}  // namespace

std::string buildbotBase() {
    return buildbot.get();
}

bool setBuildbotBase(const std::string& base) {
    return buildbot.set(base);
}

std::string sevenZipSiteBase() {
    return sevenZipSite.get();
}

bool setSevenZipSiteBase(const std::string& base) {
    return sevenZipSite.set(base);
}

std::string sevenZipExtractorSha256() {
    std::lock_guard<std::mutex> lock(endpointMutex);
    return sevenZipSha256;
}

bool setSevenZipExtractorSha256(const std::string& hex) {
    if (!hex.empty()) {
        if (hex.size() != 64) return false;
        for (char c : hex) {
            // isxdigit is undefined for a negative char, hence the cast.
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
    }
    std::lock_guard<std::mutex> lock(endpointMutex);
    sevenZipSha256 = hex.empty() ? defaultSevenZipExtractorSha256 : platform::lowerCased(hex);
    return true;
}

std::vector<std::string> allowedDownloadPrefixes() {
    std::lock_guard<std::mutex> lock(endpointMutex);
    return prefixes;
}

bool setAllowedDownloadPrefixes(const std::vector<std::string>& list) {
    for (const std::string& prefix : list) {
        // The case-sensitive "https://" keeps the prefix test in the catalog check exact.
        if (prefix.compare(0, 8, "https://") != 0 || prefix.size() <= 8 || prefix.back() != '/') {
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(endpointMutex);
    prefixes = list.empty() ? defaultPrefixes : list;
    return true;
}

int64_t storeDownloadLimit() {
    std::lock_guard<std::mutex> lock(endpointMutex);
    return downloadLimit;
}

void setStoreDownloadLimit(int64_t bytes) {
    std::lock_guard<std::mutex> lock(endpointMutex);
    downloadLimit = bytes > 0 ? bytes : defaultStoreDownloadLimit;
}

int64_t storeUnpackLimit() {
    std::lock_guard<std::mutex> lock(endpointMutex);
    return unpackLimit;
}

void setStoreUnpackLimit(int64_t bytes) {
    std::lock_guard<std::mutex> lock(endpointMutex);
    // Stays above 0 because unpackZip casts it to uint64_t, where -1 would become an enormous cap.
    unpackLimit = bytes > 0 ? bytes : defaultStoreUnpackLimit;
}

}  // namespace store
