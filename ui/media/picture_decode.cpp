#include "ui/media/picture_decode.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_shims.h"
#include "platform/log.h"

namespace ui {

namespace {

uint32_t bigEndian16(const unsigned char* p) {
    return (uint32_t{p[0]} << 8) | p[1];
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool pngHeaderSize(FILE* file, int64_t& width, int64_t& height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[24];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
    if (!std::equal(kSignature, kSignature + 8, header)) return false;
    if (!std::equal(header + 12, header + 16, "IHDR")) return false;
    width = bigEndian32(header + 16);
    height = bigEndian32(header + 20);
    return true;
}

bool bmpHeaderSize(FILE* file, int64_t& width, int64_t& height) {
    unsigned char header[26];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    const uint32_t infoSize = littleEndian32(header + 14);
    if (infoSize == 12) {
        // The old OS/2 header keeps 16-bit sizes.
        width = header[18] | (header[19] << 8);
        height = header[20] | (header[21] << 8);
    } else {
        width = static_cast<int32_t>(littleEndian32(header + 18));
        // A negative height marks a top-down picture.
        height = std::llabs(static_cast<int32_t>(littleEndian32(header + 22)));
    }
    return true;
}

bool isStartOfFrame(int marker) {
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool jpegHeaderSize(FILE* file, int64_t& width, int64_t& height) {
    unsigned char start[2];
    if (std::fread(start, 1, 2, file) != 2 || start[0] != 0xFF || start[1] != 0xD8) return false;
    // Large EXIF blocks may come before the frame header, so walk the segments.
    for (int segments = 0; segments < 4096; ++segments) {
        int byte = std::fgetc(file);
        if (byte != 0xFF) return false;
        int marker;
        do {
            marker = std::fgetc(file);
        } while (marker == 0xFF);
        if (marker == EOF) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length field
        if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan data before a frame
        unsigned char lengthBytes[2];
        if (std::fread(lengthBytes, 1, 2, file) != 2) return false;
        const uint32_t length = bigEndian16(lengthBytes);
        if (length < 2) return false;
        if (isStartOfFrame(marker)) {
            unsigned char frame[5];
            if (length < 7 || std::fread(frame, 1, 5, file) != 5) return false;
            height = bigEndian16(frame + 1);
            width = bigEndian16(frame + 3);
            return true;
        }
        if (std::fseek(file, static_cast<long>(length) - 2, SEEK_CUR) != 0) return false;
    }
    return false;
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

bool pictureSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

bool pictureHeaderSize(const std::string& path, int64_t& width, int64_t& height) {
    FILE* file = platform::openFile(path.c_str(), "rb");
    if (!file) return false;
    bool found = false;
    for (auto* reader : {pngHeaderSize, jpegHeaderSize, bmpHeaderSize}) {
        if (std::fseek(file, 0, SEEK_SET) != 0) break;
        if (reader(file, width, height)) {
            found = true;
            break;
        }
    }
    std::fclose(file);
    return found && width > 0 && height > 0;
}

SDL_Surface* decodePicture(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        platform::FileStat status;
        if (platform::statPath(candidate.c_str(), &status) != 0) continue;
        // The header is read ahead only from regular files: a pipe or device read twice would
        // lose its start.
        int64_t width = 0;
        int64_t height = 0;
        if (status.isFile && pictureHeaderSize(candidate, width, height) &&
            !pictureSizeAllowed(width, height)) {
            platform::logLine("picture too large (%lld x %lld): %s", static_cast<long long>(width),
                              static_cast<long long>(height), candidate.c_str());
            return nullptr;
        }
        SDL_Surface* loaded = platform::loadSurface(candidate.c_str());
        if (!loaded) return nullptr;
        if (!pictureSizeAllowed(loaded->w, loaded->h)) {
            platform::logLine("picture too large (%d x %d): %s", loaded->w, loaded->h,
                              candidate.c_str());
            SDL_FreeSurface(loaded);
            return nullptr;
        }
        return reducePicture(loaded);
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
