#pragma once
// Turning picture files into surfaces for the interface: the size cap, the candidate search and
// the reduction to the interface's picture height. The picture loader's worker decodes game
// pictures with it, the UI thread the theme's background; nothing here touches a renderer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_header.h"

struct SDL_Surface;

namespace ui {

// Pictures taller than this are reduced to it; lower ones are used as decoded.
constexpr int32_t kPictureHeight = 480;
// The decoded-size caps of every picture, the box-art download's too (platform/picture_header.h).
using platform::kMaxPicturePixels;
using platform::kMaxPictureSide;
using platform::kPictureCap;
using platform::PictureCap;
using platform::pictureSizeAllowed;
// Files larger than this are not read: no picture the interface shows needs as much.
constexpr size_t kMaxPictureFileBytes = size_t{64} << 20;
// The theme's background is decoded on the UI thread before the first frame and drawn at
// 1280 x 720: twice a 4K screen in pixels is more than it can show.
inline constexpr PictureCap kBackgroundCap{8192, int64_t{16} << 20};

// The picture file at `path` (console or local path) decoded whole, or null. Its header is
// read first (platform::readPictureHeader) and the decoder of that format alone decodes it, so
// a file in another format, or one declaring a size beyond `cap`, is refused before any
// decoding; so is a file that is not a regular one or is larger than kMaxPictureFileBytes.
// Each refusal is one log line naming `what` ("picture", "theme background") and the path.
SDL_Surface* loadPicture(const std::string& path, PictureCap cap, const char* what);

// The first candidate (a console or local path) that exists, loaded with loadPicture and
// reduced; the search stops at it even when it gives nothing. Null when no candidate exists,
// the one found cannot be decoded, or its size breaks the cap.
SDL_Surface* decodePicture(const std::vector<std::string>& candidates);

// Takes over `loaded` and returns the picture to use: `loaded` itself when it is at most
// kPictureHeight high (or when the reduction cannot get memory), else a new ABGR8888 surface
// kPictureHeight high, each pixel the alpha-weighted average of its source box. Null stays null.
SDL_Surface* reducePicture(SDL_Surface* loaded);

}  // namespace ui
