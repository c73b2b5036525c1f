#pragma once
// Picture files and surfaces for the picture tests, made in the test itself.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "tests/support/declared_pictures.h"

namespace qxtest {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// A width x height ABGR8888 surface filled with one colour.
SDL_Surface* solidSurface(int width, int height, Rgba colour);
// The pixel at (x, y) of any surface, read through its own format.
Rgba pixelAt(SDL_Surface* surface, int x, int y);
// Writes a solid picture as PNG, JPEG or BMP (by the extension of `path`, a local path).
void writePicture(const std::string& path, int width, int height, Rgba colour);
// A whole, valid PNG of width x height black pixels, a few hundred times smaller than their
// decode.
std::string blackPng(uint32_t width, uint32_t height);

}  // namespace qxtest
