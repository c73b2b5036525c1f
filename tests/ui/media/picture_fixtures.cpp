/*
 * Makes solid-colour surfaces and picture files for the tests. writePicture passes a solidSurface
 * to the encoder its extension picks, while blackPng deflates one repeated row with zlib and wraps
 * the chunks itself, so the full picture is never held in memory.
 */
#include "tests/ui/media/picture_fixtures.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

namespace qxtest {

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
    // The bytes are joined lowest first, which matches SDL's pixel value on a little-endian
    // machine: RGB24 bytes 200, 100, 50 become 0x3264C8. SDL_GetRGBA then gives alpha 255 for a
    // format that has none.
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
    // Stays -1 for any other extension, so the assertion at the end fails.
    int status = -1;
    if (extension == ".png") status = IMG_SavePNG(surface, path.c_str());
    if (extension == ".jpg") status = IMG_SaveJPG(surface, path.c_str(), 95);
    if (extension == ".bmp") status = SDL_SaveBMP(surface, path.c_str());
    SDL_FreeSurface(surface);
    ASSERT_EQ(status, 0) << path << ": " << SDL_GetError();
}

std::string blackPng(uint32_t width, uint32_t height) {
    const std::string header = bigEndian(width, 4) + bigEndian(height, 4) +
                               std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey
    // Each row a filter byte and width / 8 zero bytes, deflated row by row: a huge picture of
    // one colour stays small.
    const std::string row(1 + (width + 7) / 8, '\0');
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    std::string data;
    char block[16384];
    // Runs one turn more than there are rows: the last has no input and only finishes the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A full block may mean more output is waiting, so deflate is called again until it leaves
        // room to spare.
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

}  // namespace qxtest
