/*
 * Creates the SDL renderer, falling back to software when the requested one fails, and finishes
 * each frame by drawing the window buttons over it and presenting it.
 */
#include "platform/renderer.h"

#include "platform/log.h"
#include "platform/stages.h"
#include "platform/window_buttons.h"

namespace platform {

SDL_Renderer* createMainRenderer(SDL_Window* window, int driverIndex, uint32_t flags) {
    SDL_SetHint("SDL_RENDER_SCALE_QUALITY", "1");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, driverIndex, flags);
    // A request that was already for software is not tried again.
    if (renderer == nullptr && (flags & SDL_RENDERER_SOFTWARE) == 0) {
        logLine("renderer: %s; using the software renderer", SDL_GetError());
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        logLine("renderer: FAILED: %s", SDL_GetError());
        return nullptr;
    }
    // Drawing code works in logical units from here on; SDL scales them to the real output size,
    // which is logged below.
    SDL_RenderSetLogicalSize(renderer, kLogicalWidth, kLogicalHeight);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    logLine("renderer: %s, %s, output %dx%d", info.name != nullptr ? info.name : "unknown",
            (info.flags & SDL_RENDERER_ACCELERATED) != 0 ? "GPU" : "software", width, height);
    return renderer;
}

void presentFrame(SDL_Renderer* renderer) {
    setStage("present");
    drawWindowButtons(renderer, SDL_GetTicks());
    SDL_RenderPresent(renderer);
    // Sampled before the stamp, so that the log line follows the first present.
    const bool first = frameCount.load() == 0;
    stampPresentedFrame();
    if (first) logLine("first frame shown");
}

}  // namespace platform
