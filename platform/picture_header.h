#pragma once
// The format and size that a picture file declares at its start, read without decoding: a
// file of a few bytes can claim a decode of gigabytes, and only a size known ahead lets the
// caller refuse it before a decoder allocates. Pure byte reading; no file access.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The formats whose headers are read here. A file in any other format (SVG, TIFF, ...) has no
// header here and is not to be decoded. GIF is among those: SDL_image's GIF decoder frees a
// pointer it never allocated on some damaged image data, which no header check can foresee.
enum class PictureFormat { png, jpeg, bmp, webp };

struct PictureHeader {
    PictureFormat format = PictureFormat::png;
    int64_t width = 0;
    int64_t height = 0;
};

// The header of the picture whose file begins with `bytes` (the whole file for a JPEG whose
// frame header follows large blocks). Nothing for another format, a header cut short, or a
// declared width or height of zero or less.
std::optional<PictureHeader> readPictureHeader(std::string_view bytes);

// "PNG", "JPEG", "BMP" or "WebP".
const char* pictureFormatName(PictureFormat format);

// The largest picture the program shows: anything beyond these bounds is not decoded, and a
// download that declares more is not kept, since a small compressed file can claim a decode of
// many gigabytes.
constexpr int64_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{64} << 20;

// A decoded-size cap: the longest side and the pixel count.
struct PictureCap {
    int64_t side;
    int64_t pixels;
};
inline constexpr PictureCap kPictureCap{kMaxPictureSide, kMaxPicturePixels};

// True when a width x height picture is within the decoded-size cap.
bool pictureSizeAllowed(int64_t width, int64_t height, PictureCap cap = kPictureCap);

}  // namespace platform
