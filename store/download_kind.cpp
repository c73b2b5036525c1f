/*
 * Tells a download's kind from its signature: the path form reads up to six bytes, as many as the
 * longest signature needs, and the byte form compares them.
 */
#include "store/download_kind.h"

#include <cstdio>

#include "platform/file_shims.h"
#include "platform/whole_file.h"

namespace store {

namespace {

bool startsWith(const std::string& text, const std::string& start) {
    // A text shorter than the signature compares unequal, so an empty file ends as Other.
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

DownloadKind downloadKindOfBytes(const std::string& head) {
    if (startsWith(head, std::string("PK\x03\x04", 4)) ||
        startsWith(head, std::string("PK\x05\x06", 4))) {
        return DownloadKind::Zip;
    }
    if (startsWith(head, std::string("7z\xBC\xAF\x27\x1C", 6))) return DownloadKind::SevenZip;
    if (startsWith(head, "MZ")) return DownloadKind::Program;
    return DownloadKind::Other;
}

DownloadKind downloadKindOf(const std::string& path) {
    platform::FileHandle file(platform::openRegularFile(path.c_str()));
    if (!file) return DownloadKind::Other;
    char bytes[6];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    // Only the bytes really read are passed on.
    return downloadKindOfBytes(std::string(bytes, got));
}

}  // namespace store
