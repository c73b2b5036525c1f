// Draws the background gradient into a 1280 x 720 window on $DISPLAY with the renderer that
// SDL_RENDER_DRIVER names, as the session sets it up, for a run of frames whose top colour
// eases towards a system's colour (each frame a new gradient, the last one drawn twice). Every
// frame's pixels, read back before the present, are appended to the output file as RGBA
// bytes, rows top to bottom. Prints the renderer's name; exits 1 when anything fails.
//
// The OpenGL driver keeps blocks it never frees until the process ends: this program leaves
// with _exit so that no leak check runs over them.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "ui/drawing/colours.h"
#include "ui/drawing/draw_caches.h"
#include "ui/session/app.h"

using namespace ui;

int main(int argc, char** argv) {
    if (argc != 2 || SDL_Init(SDL_INIT_VIDEO) != 0) _exit(1);
    FILE* out = std::fopen(argv[1], "wb");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Window* window = SDL_CreateWindow("gradient", 0, 0, 1280, 720, SDL_WINDOW_SHOWN);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_Renderer* renderer =
        window
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
            : nullptr;
    if (out == nullptr || renderer == nullptr) _exit(1);
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("%s\n", info.name);

    App app;
    app.renderer = renderer;
    uint32_t top = app.theme.bgTop;
    const uint32_t system = scaleColour(packedColour(200, 40, 160), 0.45f);
    std::vector<uint32_t> pixels(1280 * 720);
    for (int frame = 0; frame < 6; ++frame) {
        if (frame < 5) top = blendColour(top, system, 0.3f);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        app.drawBackground(top);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                 1280 * 4) != 0 ||
            std::fwrite(pixels.data(), 4, pixels.size(), out) != pixels.size()) {
            _exit(1);
        }
        SDL_RenderPresent(renderer);
    }
    std::printf("gradients made: %d\n", gradientCache.made);
    std::fflush(stdout);
    _exit(std::fclose(out) == 0 ? 0 : 1);
}
