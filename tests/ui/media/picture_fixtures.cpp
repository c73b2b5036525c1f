#include "tests/ui/media/picture_fixtures.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

namespace qxtest {
namespace {

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBig(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    putBig(chunk, static_cast<uint32_t>(data.size()), 4);
    chunk += type + data;
    putBig(chunk, crc32(type + data), 4);
    return chunk;
}

}  // namespace

SDL_Surface* solidSurface(int width, int height, Rgba colour) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    EXPECT_NE(surface, nullptr) << SDL_GetError();
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
    return surface;
}

Rgba pixelAt(SDL_Surface* surface, int x, int y) {
    SDL_LockSurface(surface);
    const int bytes = surface->format->BytesPerPixel;
    const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * bytes;
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t{p[i]} << (8 * i);
    SDL_UnlockSurface(surface);
    uint8_t r, g, b, a;
    SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

void writePicture(const std::string& path, int width, int height, Rgba colour) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SDL_Surface* surface = solidSurface(width, height, colour);
    const std::string extension = std::filesystem::path(path).extension().string();
    int status = -1;
    if (extension == ".png") status = IMG_SavePNG(surface, path.c_str());
    if (extension == ".jpg") status = IMG_SaveJPG(surface, path.c_str(), 95);
    if (extension == ".bmp") status = SDL_SaveBMP(surface, path.c_str());
    SDL_FreeSurface(surface);
    ASSERT_EQ(status, 0) << path << ": " << SDL_GetError();
}

std::string pngDeclaring(uint32_t width, uint32_t height) {
    std::string header;
    putBig(header, width, 4);
    putBig(header, height, 4);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IEND", "");
}

std::string blackPng(uint32_t width, uint32_t height) {
    std::string header;
    putBig(header, width, 4);
    putBig(header, height, 4);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, no interlace
    // Each row a filter byte and width / 8 zero bytes, deflated row by row: a huge picture of
    // one colour stays small.
    const std::string row(1 + (width + 7) / 8, '\0');
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    std::string data;
    char block[16384];
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(block);
            stream.avail_out = sizeof block;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(block, sizeof block - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data) +
           pngChunk("IEND", "");
}

std::string jpegDeclaring(uint16_t width, uint16_t height) {
    std::string jpeg("\xFF\xD8", 2);
    // An APP0 block first, so the frame header is found by walking segments.
    jpeg += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    jpeg += std::string("\xFF\xC0\x00\x11\x08", 5);
    putBig(jpeg, height, 2);
    putBig(jpeg, width, 2);
    jpeg += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jpeg + std::string("\xFF\xD9", 2);
}

std::string bmpDeclaring(int32_t width, int32_t height) {
    std::string bmp = "BM";
    putLittle(bmp, 54 + 16, 4);
    putLittle(bmp, 0, 4);
    putLittle(bmp, 54, 4);
    putLittle(bmp, 40, 4);
    putLittle(bmp, static_cast<uint32_t>(width), 4);
    putLittle(bmp, static_cast<uint32_t>(height), 4);
    putLittle(bmp, 1, 2);
    putLittle(bmp, 24, 2);
    for (int i = 0; i < 6; ++i) putLittle(bmp, 0, 4);
    return bmp + std::string(16, '\x7F');
}

}  // namespace qxtest
