#pragma once
// Turning picture files into surfaces for the interface: the size cap, the candidate search and
// the reduction to the interface's picture height. Runs on the picture loader's worker; touches
// no renderer.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace ui {

// Pictures taller than this are reduced to it; lower ones are used as decoded.
constexpr int32_t kPictureHeight = 480;
// Decoded-size cap. Pictures arrive from downloads, and a small compressed file can claim a
// decode of many gigabytes; anything beyond these bounds is treated as undecodable.
constexpr int64_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{64} << 20;

// The first candidate (a console or local path) that exists, decoded and reduced; the search
// stops at it even when it gives nothing. Null when no candidate exists, the one found cannot be
// decoded, or its size breaks the cap.
SDL_Surface* decodePicture(const std::vector<std::string>& candidates);

// Takes over `loaded` and returns the picture to use: `loaded` itself when it is at most
// kPictureHeight high (or when the reduction cannot get memory), else a new ABGR8888 surface
// kPictureHeight high, each pixel the alpha-weighted average of its source box. Null stays null.
SDL_Surface* reducePicture(SDL_Surface* loaded);

// True when a width x height picture is within the decoded-size cap.
bool pictureSizeAllowed(int64_t width, int64_t height);

// The size a PNG, JPEG or BMP file declares in its header, read without decoding. False for
// other formats, an unreadable header or a declared size of zero.
bool pictureHeaderSize(const std::string& path, int64_t& width, int64_t& height);

}  // namespace ui
