/*
 * Draws filled rectangles with rounded corners through SDL. The straight parts are plain fills,
 * and the corners are the quarters of a white antialiased disc, tinted to the wanted colour as
 * they are copied. One disc is kept per radius in a cache tied to the current renderer, so the
 * per-pixel work is done once for each size.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "ui/app.h"
#include "ui/colours.h"
#include "ui/draw_caches.h"

CornerTextureCache cornerTextureCache;

namespace {

SDL_Texture* makeCornerTexture(SDL_Renderer* renderer, int r) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 2 * r, 2 * r, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    for (int i = 0; i < 2 * r; ++i) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + i * surface->pitch;
        for (int j = 0; j < 2 * r; ++j) {
            const double dx = j + 0.5 - r, dy = i + 0.5 - r;
            // Coverage falls from 1 to 0 across one pixel at the edge, measured from the pixel's
            // centre. With r = 8, row 7, column 0 lies 7.52 from the middle and gets 0.98, alpha
            // 250; the corner pixel at 10.61 is clamped to 0.
            const double cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            row[j * 4 + 0] = 255;
            row[j * 4 + 1] = 255;
            row[j * 4 + 2] = 255;
            row[j * 4 + 3] = static_cast<uint8_t>(255 * cover);
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

SDL_Texture* cornerTexture(SDL_Renderer* renderer, int r) {
    // A texture can only be drawn by the renderer that created it, so entries made for another one
    // are dropped.
    if (cornerTextureCache.renderer != renderer) {
        cornerTextureCache.textures.clear();
        cornerTextureCache.renderer = renderer;
    }
    const auto found = cornerTextureCache.textures.find(r);
    if (found != cornerTextureCache.textures.end()) return found->second;
    SDL_Texture* texture = makeCornerTexture(renderer, r);
    ++cornerTextureCache.made;
    // A failure is stored too, so that it is not retried for this renderer.
    cornerTextureCache.textures[r] = texture;
    return texture;
}

void fillRect(SDL_Renderer* renderer, float x, float y, float w, float h) {
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderFillRectF(renderer, &rect);
}

}  // namespace

void App::fillRoundRect(float x, float y, float w, float h, int radius, uint32_t colour) {
    if (w <= 0 || h <= 0 || colourAlpha(colour) == 0) return;
    // An opaque colour blended over anything gives itself; the software renderer fills without
    // blending many times faster.
    const bool opaque = colourAlpha(colour) == 255;
    SDL_SetRenderDrawBlendMode(renderer, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colourRed(colour), colourGreen(colour), colourBlue(colour),
                           colourAlpha(colour));
    // Corners can't exceed half the shorter side: 100 x 30 with radius 20 gives 15. A side under 2
    // gives 0, hence a plain rectangle.
    const int r = std::min(radius, static_cast<int>(std::min(w, h) * 0.5f));
    SDL_Texture* corner = r > 0 ? cornerTexture(renderer, r) : nullptr;
    if (!corner) {
        fillRect(renderer, x, y, w, h);
        if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    const float fr = static_cast<float>(r);
    // The three fills and four corners must not overlap, or a translucent colour would blend twice
    // and show darker seams.
    fillRect(renderer, x, y + fr, w, h - 2 * fr);
    if (w - 2 * fr > 0) {
        fillRect(renderer, x + fr, y, w - 2 * fr, fr);
        fillRect(renderer, x + fr, y + h - fr, w - 2 * fr, fr);
    }
    if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The disc is shared by all colours of this radius, so its tint is set again on each call.
    SDL_SetTextureColorMod(corner, colourRed(colour), colourGreen(colour), colourBlue(colour));
    SDL_SetTextureAlphaMod(corner, colourAlpha(colour));
    const SDL_Rect sources[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
    const SDL_FRect targets[4] = {{x, y, fr, fr},
                                  {x + w - fr, y, fr, fr},
                                  {x, y + h - fr, fr, fr},
                                  {x + w - fr, y + h - fr, fr, fr}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopyF(renderer, corner, &sources[i], &targets[i]);
}
