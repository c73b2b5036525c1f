/*
 * Builds very small picture files by hand, with whatever width and height the caller asks for and
 * little or nothing behind the headers. PNG and JPEG numbers pass through bigEndian, BMP numbers
 * through littleEndian, and pngChunk adds the length and checksum that each PNG chunk carries.
 */
#include "tests/support/declared_pictures.h"

namespace qxtest {
namespace {

// Takes bits lowest first. The subtraction makes a mask of all ones when the low bit is set and
// zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string littleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

std::string bigEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string pngChunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, while the CRC covers type and data: an empty IEND is 12
    // bytes with length 0.
    return bigEndian(static_cast<uint32_t>(data.size()), 4) + type + data +
           bigEndian(crc32(type + data), 4);
}

std::string pngDeclaring(uint32_t width, uint32_t height) {
    // The explicit length keeps the zero bytes, which would otherwise end the literal; the header
    // comes to 4 + 4 + 5 = 13 bytes.
    const std::string header = bigEndian(width, 4) + bigEndian(height, 4) +
                               std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IEND", "");
}

std::string jpegDeclaring(uint16_t width, uint16_t height) {
    std::string jpeg("\xFF\xD8", 2);
    // An APP0 block first, so the frame header is found by walking segments.
    jpeg += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // The segment length 0x11 is 17: 2 for itself, 1 for precision, 4 for the size and 10 for the
    // components. Height precedes width.
    jpeg += std::string("\xFF\xC0\x00\x11\x08", 5);
    jpeg += bigEndian(height, 2) + bigEndian(width, 2);
    jpeg += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jpeg + std::string("\xFF\xD9", 2);
}

std::string bmpDeclaring(int32_t width, int32_t height) {
    std::string bmp = "BM";
    // Pixels start at 54, after 14 bytes of file header and 40 of info header; 16 filler bytes
    // make 70.
    bmp += littleEndian(54 + 16, 4) + littleEndian(0, 4) + littleEndian(54, 4);
    bmp += littleEndian(40, 4) + littleEndian(static_cast<uint32_t>(width), 4) +
           littleEndian(static_cast<uint32_t>(height), 4);
    bmp += littleEndian(1, 2) + littleEndian(24, 2);
    for (int i = 0; i < 6; ++i) bmp += littleEndian(0, 4);
    return bmp + std::string(16, '\x7F');
}

}  // namespace qxtest
