// Decoding and reducing a 512 x 512 PNG cover, per picture, as the picture loader's worker does.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ui/media/picture_decode.h"

namespace {

using namespace ui;

// A cover-like picture: smooth gradients with some detail, so the PNG is not trivially small.
SDL_Surface* coverSurface() {
    // On a little-endian machine ABGR8888 lies in memory as red, green, blue, alpha, the order of
    // p[0] to p[3] below.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ABGR8888);
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Rows are pitch bytes apart, which may be more than 512 * 4.
            uint8_t* p = pixels + y * surface->pitch + x * 4;
            p[0] = static_cast<uint8_t>(x / 2);
            p[1] = static_cast<uint8_t>(y / 2);
            // The cast keeps the low 8 bits: at x = y = 511 the shift gives 1020, stored as 252.
            // These wraps make the detail that the two plain gradients lack.
            p[2] = static_cast<uint8_t>((x * y) >> 8);
            p[3] = 255;
        }
    }
    return surface;
}

struct CoverFile {
    CoverFile() {
        char pattern[] = "/tmp/qx-bench-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/cover.png";
        SDL_Surface* surface = coverSurface();
        IMG_SavePNG(surface, path.c_str());
        SDL_FreeSurface(surface);
    }
    ~CoverFile() {
        // The file goes first, as rmdir removes only an empty folder.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::string path;
};

void decodeAndReducePngCover(benchmark::State& state) {
    CoverFile cover;
    for (auto _ : state) {
        SDL_Surface* picture = decodePicture({cover.path});
        // The 512 px source must come back reduced to 480, or the time would be for other work.
        if (!picture || picture->h != 480) {
            state.SkipWithError("the cover did not decode to 480 px high");
            break;
        }
        SDL_FreeSurface(picture);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(decodeAndReducePngCover)->Unit(benchmark::kMillisecond);

// The reduction alone, without the decoder.
void reduceCover(benchmark::State& state) {
    SDL_Surface* source = coverSurface();
    for (auto _ : state) {
        // Copying is kept out of the time. Each round hands over a fresh copy, so source stays as
        // it was and is freed once after the loop.
        state.PauseTiming();
        SDL_Surface* copy = SDL_DuplicateSurface(source);
        state.ResumeTiming();
        SDL_FreeSurface(reducePicture(copy));
    }
    SDL_FreeSurface(source);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(reduceCover)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
