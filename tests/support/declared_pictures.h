#pragma once
// Picture files made of their headers, byte by byte: what a hostile file claims to hold, for
// the tests of the picture loader and of the box-art download.
#include <cstdint>
#include <string>

namespace qxtest {

// A PNG whose header declares width x height (valid CRCs) and which holds no image data.
std::string pngDeclaring(uint32_t width, uint32_t height);
// A baseline JPEG frame header declaring width x height, without tables or scan.
std::string jpegDeclaring(uint16_t width, uint16_t height);
// A 24-bit BMP header declaring width x height, followed by a few bytes only.
std::string bmpDeclaring(int32_t width, int32_t height);
// One PNG chunk: its length, type, data and CRC.
std::string pngChunk(const std::string& type, const std::string& data);
// `value` as `bytes` bytes, most significant first.
std::string bigEndian(uint32_t value, int bytes);

}  // namespace qxtest
