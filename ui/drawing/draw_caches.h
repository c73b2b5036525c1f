#pragma once
// The corner, gradient and white-texel textures that every frame reuses. They belong to a renderer
// rather than to a session, so they are process-wide and serve whichever renderer draws (the
// session's, or a test's software renderer): when another renderer is in use, their entries
// are dropped without destroying the textures (destroying a renderer destroys its textures).
#include <cstdint>
#include <map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace ui {

struct CornerTextureCache {
    SDL_Renderer* renderer = nullptr;
    // radius -> a 2r x 2r white disc with an anti-aliased edge; null when making it failed
    std::map<int, SDL_Texture*> textures;
    bool software = false;  // the renderer is SDL's software renderer
    int made = 0;           // textures made so far, for tests
};

struct GradientCache {
    SDL_Renderer* renderer = nullptr;
    uint32_t key = 0;
    // Both colours are kept beside the key: the key alone can match two different pairs.
    uint32_t top = 0;
    uint32_t bottom = 0;
    SDL_Texture* texture = nullptr;
    // The texture's rows, opaque. On the software renderer's unscaled screen they are filled
    // row by row without blending, which gives the stretched texture's very pixels at a
    // fraction of the cost of its stretched copy. An accelerated renderer copies the texture
    // in one draw call, where the rows would take 720.
    std::vector<uint32_t> rows;
    bool fillRows = false;  // the renderer is SDL's software renderer
    int made = 0;           // gradients made so far, for tests
};

// The white texel of the textured fills (solid_fills.h); null on the software renderer.
struct WhiteTexelCache {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

extern CornerTextureCache cornerTextureCache;
extern WhiteTexelCache whiteTexelCache;
extern GradientCache gradientCache;

// Forgets every entry without destroying its texture. The session's shut-down calls it when
// it destroys the renderer: a new renderer may get the old one's address.
void forgetRendererCaches();

// The gradient's cache key of a top and bottom colour (alphas are not part of it).
uint32_t gradientKey(uint32_t top, uint32_t bottom);

}  // namespace ui
