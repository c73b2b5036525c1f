/*
 * Paints the full-screen background, either a texture that is dimmed and perhaps tinted, or a
 * vertical gradient, and fills rectangles with centre-cropped textures. The gradient is made once
 * as a texture one pixel wide plus a list of row colours, both kept in the process-wide
 * gradientCache until the renderer or a colour changes. App::drawBackground checks that cache,
 * calls makeGradient on a miss and leaves the drawing to copyGradient, which chooses between row
 * fills and the texture. When no texture can be made, the gradient is drawn directly in bands.
 */
#include <SDL2/SDL.h>

#include <algorithm>

#include "ui/drawing/colours.h"
#include "ui/drawing/draw_caches.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/drawing/solid_fills.h"
#include "ui/session/app.h"

namespace ui {

GradientCache gradientCache;

void forgetRendererCaches() {
    cornerTextureCache.textures.clear();
    // Clearing the renderer too makes the next useRenderer see a change, even at a reused address,
    // and look up the software flag again.
    cornerTextureCache.renderer = nullptr;
    gradientCache.texture = nullptr;
    gradientCache.renderer = nullptr;
    whiteTexelCache.texture = nullptr;
    whiteTexelCache.renderer = nullptr;
}

// The shift by 24 leaves only the top's red. The bottom's red and green are multiplied into bits
// that other channels also use, so different pairs can collide.
uint32_t gradientKey(uint32_t top, uint32_t bottom) {
    return (top << 24) ^ (static_cast<uint32_t>(colourGreen(top)) << 16) ^
           (static_cast<uint32_t>(colourBlue(top)) << 8) ^ colourBlue(bottom) ^
           (colourRed(bottom) * 7919u) ^ (colourGreen(bottom) * 131u);
}

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

void fillScreen(SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    const SDL_Rect screen{0, 0, kScreenWidth, kScreenHeight};
    fillRect(renderer, &screen);
}

SDL_Texture* makeGradient(SDL_Renderer* renderer, uint32_t top, uint32_t bottom,
                          std::vector<uint32_t>& rows) {
    rows.clear();
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1, kScreenHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    for (int i = 0; i < kScreenHeight; ++i) {
        // The blend runs from 0 to 719/720: row 0 is exactly the top colour, row 360 the halfway
        // mix, and the last row stops just short of the bottom colour.
        const uint32_t colour =
            withAlpha(blendColour(top, bottom, static_cast<float>(i) / kScreenHeight), 255);
        rows.push_back(colour);
        auto* pixel = static_cast<uint8_t*>(surface->pixels) + i * surface->pitch;
        pixel[0] = colourRed(colour);
        pixel[1] = colourGreen(colour);
        pixel[2] = colourBlue(colour);
        pixel[3] = 255;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    // Opaque: copied without blending, which gives the same pixels for less work.
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}

// Row fills equal the texture copy only while one unit is one pixel and the viewport is the whole
// screen; the copy stretches to the viewport, the rows don't.
bool unscaledScreen(SDL_Renderer* renderer) {
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    return scaleX == 1 && scaleY == 1 && viewport.x == 0 && viewport.y == 0 &&
           viewport.w == kScreenWidth && viewport.h == kScreenHeight;
}

void copyGradient(SDL_Renderer* renderer) {
    if (!gradientCache.fillRows || gradientCache.rows.size() != kScreenHeight ||
        !unscaledScreen(renderer)) {
        SDL_RenderCopy(renderer, gradientCache.texture, nullptr, nullptr);
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    for (int i = 0; i < kScreenHeight; ++i) {
        const uint32_t colour = gradientCache.rows[i];
        SDL_SetRenderDrawColor(renderer, colourRed(colour), colourGreen(colour), colourBlue(colour),
                               255);
        const SDL_Rect row{0, i, kScreenWidth, 1};
        SDL_RenderFillRect(renderer, &row);
    }
    // Back to blending, or a later translucent fill that doesn't set its own mode would overwrite
    // what is under it.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

}  // namespace

void App::drawBackground(uint32_t top) {
    if (backgroundTexture) {
        SDL_RenderCopy(renderer, backgroundTexture, nullptr, nullptr);
        // The order matters: the tint lies over the dimming and so isn't darkened by it. Its alpha
        // of 70 is about 27 percent.
        fillScreen(renderer, 0, 0, 0, static_cast<uint8_t>(theme.backgroundDim));
        if (theme.tintWithSystem) {
            fillScreen(renderer, colourRed(top), colourGreen(top), colourBlue(top), 70);
        }
        return;
    }
    const uint32_t bottom = theme.bgBottom;
    const uint32_t key = gradientKey(top, bottom);
    if (gradientCache.renderer != renderer) {
        gradientCache.renderer = renderer;
        gradientCache.texture = nullptr;
        gradientCache.fillRows = isSoftwareRenderer(renderer);
    } else if (gradientCache.texture) {
        // Alpha is masked out because makeGradient forces every row opaque, so a change of alpha
        // alone needs no new texture.
        if (gradientCache.key == key && (gradientCache.top & 0xFFFFFF) == (top & 0xFFFFFF) &&
            (gradientCache.bottom & 0xFFFFFF) == (bottom & 0xFFFFFF)) {
            copyGradient(renderer);
            return;
        }
        // Same renderer, other colours: the old texture is still alive and would leak if its
        // pointer were just overwritten.
        SDL_DestroyTexture(gradientCache.texture);
        gradientCache.texture = nullptr;
    }
    SDL_Texture* texture = makeGradient(renderer, top, bottom, gradientCache.rows);
    ++gradientCache.made;
    if (texture) {
        gradientCache.texture = texture;
        gradientCache.key = key;
        gradientCache.top = top;
        gradientCache.bottom = bottom;
        copyGradient(renderer);
        return;
    }
    // With no texture, 360 bands of two rows are filled, each in its upper row's colour and with
    // the blended alpha. The cached texture stays null, so the next call tries to make it again.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (int i = 0; i < kScreenHeight; i += 2) {
        const uint32_t colour = blendColour(top, bottom, static_cast<float>(i) / kScreenHeight);
        SDL_SetRenderDrawColor(renderer, colourRed(colour), colourGreen(colour), colourBlue(colour),
                               colourAlpha(colour));
        const SDL_Rect band{0, i, kScreenWidth, 2};
        SDL_RenderFillRect(renderer, &band);
    }
}

void App::drawTextureFill(SDL_Texture* texture, float x, float y, float w, float h) {
    if (w <= 0 || h <= 0 || !texture) return;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
    SDL_Rect source{0, 0, tw, th};
    // Cross products compare the aspect ratios. A 1600 x 900 texture in a 300 x 300 target gives
    // 480000 > 270000, so the sides are cropped to a width of 900 from x = 350. The minimum of 1
    // keeps an extreme target from truncating the source to nothing.
    if (h * tw > th * w) {
        source.w = std::max(1, static_cast<int>(th * w / h));
        source.x = (tw - source.w) / 2;
    } else {
        source.h = std::max(1, static_cast<int>(tw * h / w));
        source.y = (th - source.h) / 2;
    }
    const SDL_FRect target{x, y, w, h};
    SDL_RenderCopyF(renderer, texture, &source, &target);
}

}  // namespace ui
