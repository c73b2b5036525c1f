#include "ui/drawing/solid_fills.h"

#include <algorithm>
#include <cstdlib>

#include "ui/drawing/draw_caches.h"
#include "ui/drawing/draw_shapes.h"

namespace ui {

WhiteTexelCache whiteTexelCache;

namespace {

bool texturedFills = true;

// The renderer's white texel, or null where SDL's own fills are used: on the software
// renderer, when textured fills are off, or when the texture can't be made.
SDL_Texture* whiteTexel(SDL_Renderer* renderer) {
    if (!texturedFills) return nullptr;
    WhiteTexelCache& cache = whiteTexelCache;
    if (cache.renderer != renderer) {
        cache.renderer = renderer;
        cache.texture = nullptr;
        if (!isSoftwareRenderer(renderer)) {
            // RGBA like the corner and text textures, which SDL's OpenGL renderer draws with
            // the same shader.
            SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
            if (surface) {
                *static_cast<uint32_t*>(surface->pixels) = 0xFFFFFFFFu;
                cache.texture = SDL_CreateTextureFromSurface(renderer, surface);
                SDL_FreeSurface(surface);
            }
        }
    }
    return cache.texture;
}

// Points the texel's blend mode at the renderer's draw blend mode, which SDL's fills use and
// textured geometry takes from its texture.
void useDrawBlendMode(SDL_Renderer* renderer, SDL_Texture* texel) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetTextureBlendMode(texel, mode);
}

SDL_Color drawColour(SDL_Renderer* renderer) {
    SDL_Color colour{255, 255, 255, 255};
    SDL_GetRenderDrawColor(renderer, &colour.r, &colour.g, &colour.b, &colour.a);
    return colour;
}

SDL_Rect wholeOutput(SDL_Renderer* renderer) {
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    return SDL_Rect{0, 0, viewport.w, viewport.h};
}

}  // namespace

bool texturedFillsOn(SDL_Renderer* renderer) {
    return whiteTexel(renderer) != nullptr;
}

void setTexturedFills(bool on) {
    texturedFills = on;
}

void fillRects(SDL_Renderer* renderer, const SDL_FRect* rects, int count) {
    if (count <= 0) return;
    SDL_Texture* texel = whiteTexel(renderer);
    if (!texel) {
        SDL_RenderFillRectsF(renderer, rects, count);
        return;
    }
    useDrawBlendMode(renderer, texel);
    const SDL_Color colour = drawColour(renderer);
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.reserve(static_cast<size_t>(count) * 4);
    indices.reserve(static_cast<size_t>(count) * 6);
    const SDL_FPoint centre{0.5f, 0.5f};
    for (int i = 0; i < count; ++i) {
        const SDL_FRect& r = rects[i];
        const int first = static_cast<int>(vertices.size());
        vertices.push_back({{r.x, r.y}, colour, centre});
        vertices.push_back({{r.x + r.w, r.y}, colour, centre});
        vertices.push_back({{r.x + r.w, r.y + r.h}, colour, centre});
        vertices.push_back({{r.x, r.y + r.h}, colour, centre});
        for (const int k : {0, 1, 2, 0, 2, 3}) indices.push_back(first + k);
    }
    SDL_RenderGeometry(renderer, texel, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

void fillRect(SDL_Renderer* renderer, const SDL_FRect& rect) {
    fillRects(renderer, &rect, 1);
}

void fillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count) {
    if (count <= 0) return;
    if (!whiteTexel(renderer)) {
        SDL_RenderFillRects(renderer, rects, count);
        return;
    }
    std::vector<SDL_FRect> floats;
    floats.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        floats.push_back({static_cast<float>(rects[i].x), static_cast<float>(rects[i].y),
                          static_cast<float>(rects[i].w), static_cast<float>(rects[i].h)});
    }
    fillRects(renderer, floats.data(), count);
}

void fillRect(SDL_Renderer* renderer, const SDL_Rect* rect) {
    const SDL_Rect whole = rect ? *rect : wholeOutput(renderer);
    fillRects(renderer, &whole, 1);
}

void outlineRect(SDL_Renderer* renderer, const SDL_Rect& rect) {
    // SDL draws a rectangle one pixel thin in either direction with some pixels twice.
    if (!whiteTexel(renderer) || rect.w < 2 || rect.h < 2) {
        SDL_RenderDrawRect(renderer, &rect);
        return;
    }
    const int right = rect.x + rect.w - 1, bottom = rect.y + rect.h - 1;
    // SDL's four sides, each pixel drawn once: top and right from the top left corner, bottom
    // and left back to it.
    const SDL_Rect sides[4] = {{rect.x, rect.y, rect.w - 1, 1},
                               {right, rect.y, 1, rect.h - 1},
                               {rect.x + 1, bottom, rect.w - 1, 1},
                               {rect.x, rect.y + 1, 1, rect.h - 1}};
    fillRects(renderer, sides, 4);
}

void drawHorizontalLine(SDL_Renderer* renderer, int x1, int x2, int y) {
    if (!whiteTexel(renderer)) {
        SDL_RenderDrawLine(renderer, x1, y, x2, y);
        return;
    }
    // The one row of pixels that SDL's accelerated renderers fill for it.
    const SDL_Rect line{std::min(x1, x2), y, std::abs(x2 - x1) + 1, 1};
    fillRect(renderer, &line);
}

void fillTriangles(SDL_Renderer* renderer, std::vector<SDL_Vertex>& vertices,
                   const std::vector<int>& indices) {
    SDL_Texture* texel = whiteTexel(renderer);
    if (texel) {
        useDrawBlendMode(renderer, texel);
        for (SDL_Vertex& vertex : vertices) vertex.tex_coord = SDL_FPoint{0.5f, 0.5f};
    }
    SDL_RenderGeometry(renderer, texel, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

}  // namespace ui
