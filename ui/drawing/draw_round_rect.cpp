#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ui/drawing/colours.h"
#include "ui/drawing/draw_caches.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/drawing/solid_fills.h"
#include "ui/session/app.h"

namespace ui {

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

// Points the cache at the renderer: a new one drops the entries and is looked at once.
void useRenderer(SDL_Renderer* renderer) {
    if (cornerTextureCache.renderer == renderer) return;
    cornerTextureCache.textures.clear();
    cornerTextureCache.renderer = renderer;
    cornerTextureCache.software = isSoftwareRenderer(renderer);
}

SDL_Texture* cornerTexture(SDL_Renderer* renderer, int r) {
    useRenderer(renderer);
    const auto found = cornerTextureCache.textures.find(r);
    if (found != cornerTextureCache.textures.end()) return found->second;
    SDL_Texture* texture = makeCornerTexture(renderer, r);
    ++cornerTextureCache.made;
    // A failure is stored too, so that it is not retried for this renderer.
    cornerTextureCache.textures[r] = texture;
    return texture;
}

void fillRect(SDL_Renderer* renderer, float x, float y, float w, float h) {
    ui::fillRect(renderer, SDL_FRect{x, y, w, h});
}

int cornerRadius(float w, float h, int radius) {
    return std::min(radius, static_cast<int>(std::min(w, h) * 0.5f));
}

// What SDL's own blended fill makes of the colour over an opaque pixel, asked of SDL itself
// on a one-pixel surface so that it stays the renderer's arithmetic. The blend is the same in
// every 8-bit-per-channel format. 0 when it can't be had. The answers are kept for the
// process: they are SDL's arithmetic, which no session changes.
uint32_t blendedOverOpaque(uint32_t colour, uint32_t under) {
    static std::map<std::pair<uint32_t, uint32_t>, uint32_t> known;
    const auto found = known.find({colour, under});
    if (found != known.end()) return found->second;
    uint32_t result = 0;
    SDL_Surface* pixel = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* scratch = pixel ? SDL_CreateSoftwareRenderer(pixel) : nullptr;
    if (scratch) {
        SDL_SetRenderDrawBlendMode(scratch, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(scratch, colourRed(under), colourGreen(under), colourBlue(under),
                               255);
        SDL_RenderFillRect(scratch, nullptr);
        SDL_SetRenderDrawBlendMode(scratch, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(scratch, colourRed(colour), colourGreen(colour), colourBlue(colour),
                               colourAlpha(colour));
        SDL_RenderFillRect(scratch, nullptr);
        SDL_RenderFlush(scratch);
        const auto* bytes = static_cast<const uint8_t*>(pixel->pixels);
        result = packedColour(bytes[0], bytes[1], bytes[2], bytes[3]);
        SDL_DestroyRenderer(scratch);
    }
    if (pixel) SDL_FreeSurface(pixel);
    if (known.size() > 256) known.clear();
    known[{colour, under}] = result;
    return result;
}

// The whole rounded rectangle in one draw of its corner texture, where fills go through a
// texture anyway: the straight parts over the disc's opaque middle (from a radius of 2 on, the
// four texels around the centre are all opaque white), the corners over its quarters with the
// texture coordinates of SDL's own copy of each quarter. The same pixels as the three fills and
// four copies, in one draw call in place of two.
void roundRectGeometry(SDL_Renderer* renderer, SDL_Texture* corner, float x, float y, float w,
                       float h, int r, uint32_t colour) {
    const SDL_Color c{colourRed(colour), colourGreen(colour), colourBlue(colour),
                      colourAlpha(colour)};
    const float fr = static_cast<float>(r);
    SDL_Vertex vertices[28];
    int indices[42];
    int count = 0, indexCount = 0;
    const auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1) {
        const int first = count;
        vertices[count++] = {{x0, y0}, c, {u0, v0}};
        vertices[count++] = {{x1, y0}, c, {u1, v0}};
        vertices[count++] = {{x1, y1}, c, {u1, v1}};
        vertices[count++] = {{x0, y1}, c, {u0, v1}};
        for (const int k : {0, 1, 2, 0, 2, 3}) indices[indexCount++] = first + k;
    };
    quad(x, y + fr, x + w, y + h - fr, 0.5f, 0.5f, 0.5f, 0.5f);
    if (w - 2 * fr > 0) {
        quad(x + fr, y, x + w - fr, y + fr, 0.5f, 0.5f, 0.5f, 0.5f);
        quad(x + fr, y + h - fr, x + w - fr, y + h, 0.5f, 0.5f, 0.5f, 0.5f);
    }
    // The texture is 2r wide and high, so each quarter spans half of it (r / 2r is exactly 0.5).
    quad(x, y, x + fr, y + fr, 0, 0, 0.5f, 0.5f);
    quad(x + w - fr, y, x + w, y + fr, 0.5f, 0, 1, 0.5f);
    quad(x, y + h - fr, x + fr, y + h, 0, 0.5f, 0.5f, 1);
    quad(x + w - fr, y + h - fr, x + w, y + h, 0.5f, 0.5f, 1, 1);
    SDL_RenderGeometry(renderer, corner, vertices, count, indices, indexCount);
}

}  // namespace

void App::fillRoundRect(float x, float y, float w, float h, int radius, uint32_t colour) {
    if (w <= 0 || h <= 0 || colourAlpha(colour) == 0) return;
    // An opaque colour blended over anything gives itself; the software renderer fills without
    // blending many times faster (isSoftwareRenderer).
    useRenderer(renderer);
    const bool unblended = colourAlpha(colour) == 255 && cornerTextureCache.software;
    SDL_SetRenderDrawBlendMode(renderer, unblended ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colourRed(colour), colourGreen(colour), colourBlue(colour),
                           colourAlpha(colour));
    const int r = cornerRadius(w, h, radius);
    SDL_Texture* corner = r > 0 ? cornerTexture(renderer, r) : nullptr;
    if (!corner) {
        fillRect(renderer, x, y, w, h);
        if (unblended) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    const float fr = static_cast<float>(r);
    if (r >= 2 && texturedFillsOn(renderer)) {
        roundRectGeometry(renderer, corner, x, y, w, h, r, colour);
        return;
    }
    fillRect(renderer, x, y + fr, w, h - 2 * fr);
    if (w - 2 * fr > 0) {
        fillRect(renderer, x + fr, y, w - 2 * fr, fr);
        fillRect(renderer, x + fr, y + h - fr, w - 2 * fr, fr);
    }
    if (unblended) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(corner, colourRed(colour), colourGreen(colour), colourBlue(colour));
    SDL_SetTextureAlphaMod(corner, colourAlpha(colour));
    const SDL_Rect sources[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
    const SDL_FRect targets[4] = {{x, y, fr, fr},
                                  {x + w - fr, y, fr, fr},
                                  {x, y + h - fr, fr, fr},
                                  {x + w - fr, y + h - fr, fr, fr}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopyF(renderer, corner, &sources[i], &targets[i]);
}

void fillRoundRectOnBody(App& app, int x, int y, int w, int h, int radius, uint32_t colour,
                         uint32_t body, int bodyHeight) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const int r = cornerRadius(fw, fh, radius);
    const uint32_t alpha = colourAlpha(colour);
    // Inside a body of the same corners every pixel under the straight parts is the body's
    // colour, so they can be filled opaque with the blend's result; the corners still blend.
    const bool same =
        r > 0 && h <= bodyHeight && r == cornerRadius(fw, static_cast<float>(bodyHeight), radius);
    const uint32_t over = same && alpha > 0 && alpha < 255 && colourAlpha(body) == 255
                              ? blendedOverOpaque(colour, body)
                              : 0;
    SDL_Texture* corner = over != 0 ? cornerTexture(app.renderer, r) : nullptr;
    if (colourAlpha(over) != 255 || !corner) {
        fillRoundRectI(app, x, y, w, h, radius, colour);
        return;
    }
    SDL_Renderer* renderer = app.renderer;
    if (cornerTextureCache.software) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, colourRed(over), colourGreen(over), colourBlue(over), 255);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fr = static_cast<float>(r);
    fillRect(renderer, fx, fy + fr, fw, fh - 2 * fr);
    if (fw - 2 * fr > 0) {
        fillRect(renderer, fx + fr, fy, fw - 2 * fr, fr);
        fillRect(renderer, fx + fr, fy + fh - fr, fw - 2 * fr, fr);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colourRed(colour), colourGreen(colour), colourBlue(colour),
                           alpha);
    SDL_SetTextureColorMod(corner, colourRed(colour), colourGreen(colour), colourBlue(colour));
    SDL_SetTextureAlphaMod(corner, alpha);
    const SDL_Rect sources[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
    const SDL_FRect targets[4] = {{fx, fy, fr, fr},
                                  {fx + fw - fr, fy, fr, fr},
                                  {fx, fy + fh - fr, fr, fr},
                                  {fx + fw - fr, fy + fh - fr, fr, fr}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopyF(renderer, corner, &sources[i], &targets[i]);
}

}  // namespace ui
