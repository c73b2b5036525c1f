#pragma once
// Solid fills for every renderer. SDL's OpenGL renderer draws a fill with its solid-colour
// shader and a texture with its texture shader, and switches program and texturing whenever
// one follows the other. On an accelerated renderer the fills here are drawn as geometry over
// a white texel instead: the texture shader stays in use through the frame, consecutive fills
// become one draw call, and the pixels are the same (the white texel times the colour is the
// colour). SDL's software renderer keeps its own fills, which are many times faster there than
// textured triangles.
#include <SDL2/SDL.h>

#include <vector>

namespace ui {

// Fills in the renderer's draw colour and blend mode, as SDL_RenderFillRectsF does.
void fillRects(SDL_Renderer* renderer, const SDL_FRect* rects, int count);
void fillRect(SDL_Renderer* renderer, const SDL_FRect& rect);
// Integer rectangles, as SDL_RenderFillRects; a null rectangle is the whole output.
void fillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count);
void fillRect(SDL_Renderer* renderer, const SDL_Rect* rect);
// The one-pixel outline that SDL_RenderDrawRect draws, in the same pixels.
void outlineRect(SDL_Renderer* renderer, const SDL_Rect& rect);
// The line from (x1, y) to (x2, y), both ends drawn, as SDL_RenderDrawLine.
void drawHorizontalLine(SDL_Renderer* renderer, int x1, int x2, int y);
// Triangles in their vertices' colours, as SDL_RenderGeometry draws them without a texture
// (the renderer's draw blend mode). The vertices' texture coordinates are overwritten.
void fillTriangles(SDL_Renderer* renderer, std::vector<SDL_Vertex>& vertices,
                   const std::vector<int>& indices);

// Whether this renderer's fills go over the white texel (an accelerated renderer with textured
// fills on), so that other shapes may draw their solid parts through a texture too.
bool texturedFillsOn(SDL_Renderer* renderer);

// Whether accelerated renderers fill over the white texel (the default) or with SDL's own
// fills; tests draw a frame both ways and compare.
void setTexturedFills(bool on);

}  // namespace ui
