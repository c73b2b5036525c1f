#include "ui/media/picture_decode.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/picture_header.h"
#include "platform/whole_file.h"

namespace ui {

namespace {

// The decoder of the format that the header was read for, whatever another decoder might make
// of the same bytes.
SDL_Surface* decodeAs(platform::PictureFormat format, const std::string& bytes) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return nullptr;
    SDL_Surface* decoded = nullptr;
    switch (format) {
        case platform::PictureFormat::png:
            decoded = IMG_LoadPNG_RW(stream);
            break;
        case platform::PictureFormat::jpeg:
            decoded = IMG_LoadJPG_RW(stream);
            break;
        case platform::PictureFormat::bmp:
            decoded = IMG_LoadBMP_RW(stream);
            break;
        case platform::PictureFormat::webp:
            decoded = IMG_LoadWEBP_RW(stream);
            break;
    }
    SDL_RWclose(stream);
    return decoded;
}

// Each target pixel from its box of source pixels: colour weighted by alpha, alpha averaged.
// Target column x covers the source columns from columns[x] up to max(columns[x] + 1,
// columns[x + 1]); rows likewise. Both surfaces are ABGR8888 (bytes R, G, B, A).
template <typename Sum>
void averageBoxes(const SDL_Surface* source, SDL_Surface* target,
                  const std::vector<int64_t>& columns, const std::vector<int64_t>& rows) {
    const auto* sourcePixels = static_cast<const unsigned char*>(source->pixels);
    auto* targetPixels = static_cast<unsigned char*>(target->pixels);
    for (int y = 0; y < target->h; ++y) {
        const int64_t top = rows[y];
        const int64_t bottom = std::max(top + 1, rows[y + 1]);
        unsigned char* out = targetPixels + int64_t{y} * target->pitch;
        for (int x = 0; x < target->w; ++x) {
            const int64_t left = columns[x];
            const int64_t right = std::max(left + 1, columns[x + 1]);
            if (right - left == 1 && bottom - top == 1) {
                // The average of one pixel is the pixel itself, or transparent black.
                const unsigned char* pixel = sourcePixels + top * source->pitch + left * 4;
                const bool visible = pixel[3] != 0;
                for (int i = 0; i < 3; ++i) out[i] = visible ? pixel[i] : 0;
                out[3] = pixel[3];
                out += 4;
                continue;
            }
            Sum sumA = 0, sumR = 0, sumG = 0, sumB = 0;
            for (int64_t row = top; row < bottom; ++row) {
                const unsigned char* pixel = sourcePixels + row * source->pitch + left * 4;
                for (int64_t column = left; column < right; ++column, pixel += 4) {
                    const Sum alpha = pixel[3];
                    sumA += alpha;
                    sumR += pixel[0] * alpha;
                    sumG += pixel[1] * alpha;
                    sumB += pixel[2] * alpha;
                }
            }
            const Sum area = static_cast<Sum>((right - left) * (bottom - top));
            out[0] = sumA ? static_cast<unsigned char>(sumR / sumA) : 0;
            out[1] = sumA ? static_cast<unsigned char>(sumG / sumA) : 0;
            out[2] = sumA ? static_cast<unsigned char>(sumB / sumA) : 0;
            out[3] = static_cast<unsigned char>(sumA / area);
            out += 4;
        }
    }
}

}  // namespace

SDL_Surface* loadPicture(const std::string& path, PictureCap cap, const char* what) {
    // Read once: the header is checked and the picture decoded from the same bytes, so a file
    // changed in between can't slip past the check. A pipe, a device or a file beyond the bound
    // is not read, with a log line of its own.
    std::string bytes;
    if (platform::readWholeFile(path, bytes, kMaxPictureFileBytes) != platform::FileRead::whole)
        return nullptr;
    const std::optional<platform::PictureHeader> header = platform::readPictureHeader(bytes);
    if (!header) {
        platform::logLine("%s not read (not a PNG, JPEG, BMP or WebP file): %s", what,
                          path.c_str());
        return nullptr;
    }
    if (!pictureSizeAllowed(header->width, header->height, cap)) {
        platform::logLine("%s too large (%s, %lld x %lld): %s", what,
                          platform::pictureFormatName(header->format),
                          static_cast<long long>(header->width),
                          static_cast<long long>(header->height), path.c_str());
        return nullptr;
    }
    SDL_Surface* loaded = decodeAs(header->format, bytes);
    // A damaged file, or a format this edition's decoder lacks (the Windows edition's has no
    // WebP): the header alone can't tell.
    if (!loaded) {
        platform::logLine("%s not decoded (%s: %s): %s", what,
                          platform::pictureFormatName(header->format), IMG_GetError(),
                          path.c_str());
        return nullptr;
    }
    // A decoder that made more of the file than its header said.
    if (!pictureSizeAllowed(loaded->w, loaded->h, cap)) {
        platform::logLine("%s too large (%d x %d): %s", what, loaded->w, loaded->h, path.c_str());
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    return loaded;
}

SDL_Surface* decodePicture(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        platform::FileStat status;
        if (platform::statPath(candidate.c_str(), &status) != 0) continue;
        return reducePicture(loadPicture(candidate, kPictureCap, "picture"));
    }
    return nullptr;
}

SDL_Surface* reducePicture(SDL_Surface* loaded) {
    if (!loaded || loaded->h <= kPictureHeight) return loaded;
    // ABGR8888 keeps the bytes R, G, B, A in memory on this little-endian machine.
    SDL_Surface* source = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    if (!source) return loaded;
    const int64_t sourceWidth = source->w;
    const int64_t sourceHeight = source->h;
    const int targetWidth =
        static_cast<int>(std::max<int64_t>(1, sourceWidth * kPictureHeight / sourceHeight));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, targetWidth, kPictureHeight, 32,
                                                         SDL_PIXELFORMAT_ABGR8888);
    if (!target) {
        SDL_FreeSurface(source);
        return loaded;
    }
    std::vector<int64_t> columns(targetWidth + 1);
    for (int64_t x = 0; x <= targetWidth; ++x) columns[x] = x * sourceWidth / targetWidth;

    std::vector<int64_t> rows(kPictureHeight + 1);
    for (int y = 0; y <= kPictureHeight; ++y) rows[y] = y * sourceHeight / kPictureHeight;
    int64_t widest = 1, highest = 1;
    for (int x = 0; x < targetWidth; ++x) widest = std::max(widest, columns[x + 1] - columns[x]);
    for (int y = 0; y < kPictureHeight; ++y) highest = std::max(highest, rows[y + 1] - rows[y]);

    SDL_LockSurface(source);
    SDL_LockSurface(target);
    // A box of a very tall picture holds more than 66,000 pixels, and 66,000 x 255 x 255 no
    // longer fits in 32 bits. Ordinary pictures keep 32-bit sums: their divisions are cheaper.
    if (widest * highest * 255 * 255 <= int64_t{UINT32_MAX}) {
        averageBoxes<uint32_t>(source, target, columns, rows);
    } else {
        averageBoxes<uint64_t>(source, target, columns, rows);
    }
    SDL_UnlockSurface(target);
    SDL_UnlockSurface(source);
    SDL_FreeSurface(source);
    SDL_FreeSurface(loaded);
    return target;
}

}  // namespace ui
