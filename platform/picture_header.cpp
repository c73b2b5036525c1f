/*
 * Reads a picture's format and declared size from its first bytes, without decoding it.
 * readPictureHeader wraps the bytes in a bounds-aware view and offers it to one reader per format
 * until one recognises it. Each reader checks its signature and that the fields it needs are
 * present, then passes the raw width and height to sized, which turns down non-positive ones.
 * Whether a size is acceptable is a separate question, answered by pictureSizeAllowed.
 */
#include "platform/picture_header.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// Reads of fixed-width numbers at an offset; `has` says whether the bytes reach that far.
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
    bool has(size_t offset, size_t count) const {
        // Written as a subtraction because offset + count could wrap around; the first test keeps
        // the subtraction itself from going below zero.
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    // No bounds check here or in the readers built on it: call has first. The cast stops a byte
    // such as 0x89 from being sign-extended where char is signed.
    uint32_t at(size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
    uint32_t big16(size_t offset) const { return (at(offset) << 8) | at(offset + 1); }
    uint32_t big32(size_t offset) const { return (big16(offset) << 16) | big16(offset + 2); }
    uint32_t little16(size_t offset) const { return at(offset) | (at(offset + 1) << 8); }
    uint32_t little24(size_t offset) const { return little16(offset) | (at(offset + 2) << 16); }
    uint32_t little32(size_t offset) const {
        return little16(offset) | (little16(offset + 2) << 16);
    }
    bool startsWith(size_t offset, std::string_view text) const {
        return has(offset, text.size()) && bytes_.substr(offset, text.size()) == text;
    }

private:
    std::string_view bytes_;
};

std::optional<PictureHeader> sized(PictureFormat format, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    return PictureHeader{format, width, height};
}

std::optional<PictureHeader> pngHeader(const Bytes& b) {
    // Bytes 8 to 11 hold the IHDR chunk's length and are not checked.
    if (!b.startsWith(0, "\x89PNG\r\n\x1A\n") || !b.startsWith(12, "IHDR") || !b.has(16, 8)) {
        return std::nullopt;
    }
    return sized(PictureFormat::png, b.big32(16), b.big32(20));
}

bool isStartOfFrame(uint32_t marker) {
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureHeader> jpegHeader(const Bytes& b) {
    if (!b.has(0, 2) || b.at(0) != 0xFF || b.at(1) != 0xD8) return std::nullopt;
    // Large EXIF blocks may come before the frame header, so walk the segments; each step
    // moves on by at least two bytes.
    size_t at = 2;
    // A marker may be preceded by any number of 0xFF fill bytes, which the inner loop skips.
    while (b.has(at, 1) && b.at(at) == 0xFF) {
        while (b.has(at, 1) && b.at(at) == 0xFF) ++at;
        if (!b.has(at, 1)) return std::nullopt;
        const uint32_t marker = b.at(at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length field
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan before frame
        if (!b.has(at, 2)) return std::nullopt;
        // The length counts its own two bytes, so adding it lands on the next marker: a segment
        // whose length field is at 4 and holds 16 ends at 20. Less than 2 is malformed.
        const uint32_t length = b.big16(at);
        if (length < 2) return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (length < 7 || !b.has(at, 7)) return std::nullopt;
            // After the length (2 bytes) and the sample precision (1) comes the height, then the
            // width.
            return sized(PictureFormat::jpeg, b.big16(at + 5), b.big16(at + 3));
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<PictureHeader> bmpHeader(const Bytes& b) {
    if (!b.startsWith(0, "BM") || !b.has(14, 12)) return std::nullopt;
    if (b.little32(14) == 12) {
        // The old OS/2 header keeps 16-bit sizes.
        return sized(PictureFormat::bmp, b.little16(18), b.little16(20));
    }
    // A negative height marks a top-down picture.
    const int64_t height = std::llabs(static_cast<int32_t>(b.little32(22)));
    // The height is widened to 64 bits before llabs, so even -2147483648 has a positive
    // counterpart. A negative width keeps its sign and is refused by sized.
    return sized(PictureFormat::bmp, static_cast<int32_t>(b.little32(18)), height);
}

std::optional<PictureHeader> webpHeader(const Bytes& b) {
    if (!b.startsWith(0, "RIFF") || !b.startsWith(8, "WEBP")) return std::nullopt;
    // The 12-byte RIFF header, then the first chunk's name and size, 4 bytes each.
    const size_t data = 20;
    if (b.startsWith(12, "VP8 ")) {
        // The key frame's tag (3 bytes) and start code, then 14-bit sizes.
        if (!b.has(data, 10) || b.at(data + 3) != 0x9D || b.at(data + 4) != 0x01 ||
            b.at(data + 5) != 0x2A) {
            return std::nullopt;
        }
        // The top two bits of each field are a scaling hint, not part of the size.
        return sized(PictureFormat::webp, b.little16(data + 6) & 0x3FFF,
                     b.little16(data + 8) & 0x3FFF);
    }
    if (b.startsWith(12, "VP8L")) {
        if (!b.has(data, 5) || b.at(data) != 0x2F) return std::nullopt;
        // Two 14-bit fields, each holding the size minus one: 0x77C27F gives 639 and 479, so 640 x
        // 480.
        const uint32_t bits = b.little32(data + 1);
        return sized(PictureFormat::webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (b.startsWith(12, "VP8X")) {
        // The canvas, which an animated or layered file's frames are drawn on.
        if (!b.has(data, 10)) return std::nullopt;
        return sized(PictureFormat::webp, int64_t{b.little24(data + 4)} + 1,
                     int64_t{b.little24(data + 7)} + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureHeader> readPictureHeader(std::string_view bytes) {
    const Bytes b(bytes);
    // The signatures differ in their first byte, so at most one reader can match and the order
    // doesn't affect the result.
    for (auto* reader : {pngHeader, jpegHeader, bmpHeader, webpHeader}) {
        if (std::optional<PictureHeader> header = reader(b)) return header;
    }
    return std::nullopt;
}

bool pictureSizeAllowed(int64_t width, int64_t height, PictureCap cap) {
    // The sides are checked first, which keeps the product small. With the default cap 16384 x
    // 4096 just passes, while 16384 x 4097 has too many pixels.
    return width > 0 && height > 0 && width <= cap.side && height <= cap.side &&
           width * height <= cap.pixels;
}

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::png:
            return "PNG";
        case PictureFormat::jpeg:
            return "JPEG";
        case PictureFormat::bmp:
            return "BMP";
        case PictureFormat::webp:
            return "WebP";
    }
    return "";
}

}  // namespace platform
