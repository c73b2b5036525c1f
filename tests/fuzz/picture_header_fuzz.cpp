// Picture files from box-art downloads and theme folders. The header reader reads only the bytes
// it has, and a decoder never makes more of a file than its header declared: the size cap holds
// only as long as the two agree.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "platform/picture_header.h"
#include "tests/fuzz/fuzz_folders.h"
#include "ui/media/picture_decode.h"

namespace {

// Small enough that decoding every input the header admits keeps the run quick.
constexpr ui::PictureCap kDecodedCap{2048, int64_t{1} << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto header = platform::readPictureHeader(bytes);
    if (!header) return 0;
    qxfuzz::check(header->width > 0 && header->height > 0, "a declared size is positive");
    if (!ui::pictureSizeAllowed(header->width, header->height, kDecodedCap)) return 0;
    qxfuzz::dataFolder();
    qxfuzz::writeDataFile("picture", bytes);
    SDL_Surface* picture = ui::loadPicture("sdmc:/picture", kDecodedCap, "picture");
    if (picture) {
        qxfuzz::check(picture->w <= header->width && picture->h <= header->height,
                      "the decoded picture is no larger than its header declared");
        SDL_FreeSurface(picture);
    }
    return 0;
}
