/*
 * Builds circles, stars and the logo as fans of triangles around a centre vertex, each fan filled
 * with one fillTriangles call. fillCircle and drawStar place points around the centre and drawFan
 * closes the ring. App::drawLogo cuts a star outline into two halves, colours their points through
 * logoColour, then lays a ring and two twinkles over them with the same helpers. Nothing is kept
 * between calls, so the logo's animation follows from the time passed in.
 */
#include "ui/drawing/draw_shapes.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <vector>

#include "ui/drawing/colours.h"
#include "ui/drawing/solid_fills.h"
#include "ui/session/app.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265358979f;

SDL_Color sdlColour(uint32_t c) {
    return SDL_Color{colourRed(c), colourGreen(c), colourBlue(c), colourAlpha(c)};
}

SDL_Vertex vertex(float x, float y, uint32_t colour) {
    return SDL_Vertex{SDL_FPoint{x, y}, sdlColour(colour), SDL_FPoint{0, 0}};
}

// Triangles (0, k, k + 1) around vertex 0, the last closing on vertex 1.
void drawFan(SDL_Renderer* renderer, std::vector<SDL_Vertex>& vertices) {
    // Vertex 0 is the centre and doesn't count as an outer point. The outer points must be in
    // order around it and visible from it, or triangles would overlap.
    const int points = static_cast<int>(vertices.size()) - 1;
    if (points < 2) return;
    std::vector<int> indices;
    indices.reserve(points * 3);
    for (int k = 1; k <= points; ++k) {
        indices.push_back(0);
        indices.push_back(k);
        indices.push_back(k == points ? 1 : k + 1);
    }
    fillTriangles(renderer, vertices, indices);
}

// Eight points around (cx, cy) at `turn` + k x 45 degrees, long at even k and short at odd k.
void drawStar(SDL_Renderer* renderer, float cx, float cy, float longRadius, float shortRadius,
              float turnDegrees, uint32_t colour) {
    std::vector<SDL_Vertex> vertices{vertex(cx, cy, colour)};
    for (int k = 0; k < 8; ++k) {
        const float angle = (turnDegrees + k * 45.0f) * kPi / 180.0f;
        const float r = k % 2 == 0 ? longRadius : shortRadius;
        vertices.push_back(vertex(cx + r * std::cos(angle), cy + r * std::sin(angle), colour));
    }
    drawFan(renderer, vertices);
}

}  // namespace

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A failed query counts as not software, which leaves callers on the blended path.
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void drawSparkle(SDL_Renderer* renderer, float cx, float cy, float r, uint32_t colour) {
    // Screen y grows downwards, so -90 degrees puts the first long tip straight up.
    drawStar(renderer, cx, cy, r, 0.3f * r, -90.0f, colour);
}

void drawVeil(SDL_Renderer* renderer, uint8_t alpha) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha);
    fillRect(renderer, nullptr);
}

void fillCircle(SDL_Renderer* renderer, float cx, float cy, float r, uint32_t colour) {
    std::vector<SDL_Vertex> vertices{vertex(cx, cy, colour)};
    for (int i = 0; i < 40; ++i) {
        // Points lie 9 degrees apart; the first isn't repeated at the end because drawFan closes
        // the ring.
        const float angle = i * 2 * kPi / 40;
        vertices.push_back(vertex(cx + r * std::cos(angle), cy + r * std::sin(angle), colour));
    }
    drawFan(renderer, vertices);
}

void fillRoundRectI(App& app, int x, int y, int w, int h, int radius, uint32_t colour) {
    app.fillRoundRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                      static_cast<float>(h), radius, colour);
}

namespace {

constexpr uint32_t kLogoStops[3] = {packedColour(227, 179, 255), packedColour(204, 119, 255),
                                    packedColour(143, 92, 255)};

// The logo's diagonal gradient at a design point.
uint32_t logoColour(float x, float y) {
    // g goes from 0 at x + y = 8 to 1 at x + y = 120. The outline's top point (32, 4) gives 28 /
    // 112 = 0.25, halfway from the first stop to the second. The early returns keep blendColour's
    // t within 0..1.
    const float g = (x + y - 8) / 112;
    if (g <= 0) return kLogoStops[0];
    if (g >= 1) return kLogoStops[2];
    if (g < 0.5f) return blendColour(kLogoStops[0], kLogoStops[1], 2 * g);
    return blendColour(kLogoStops[1], kLogoStops[2], 2 * g - 1);
}

struct DesignPoint {
    float x, y;    // moved design coordinates
    float ux, uy;  // unmoved, for the colour
};

}  // namespace

void App::drawLogo(float cx, float cy, float size, float time) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The design is 64 units square with its centre at (32, 32), which lands on (cx, cy). At size
    // 128 a unit is 2 pixels, so the top point (32, 4) is drawn 56 above cy.
    const float unit = size / 64;
    const auto screenX = [&](float x) { return cx + (x - 32) * unit; };
    const auto screenY = [&](float y) { return cy + (y - 32) * unit; };

    static constexpr float outline[8][2] = {{32, 4},  {38, 26}, {60, 32}, {38, 38},
                                            {32, 60}, {26, 38}, {4, 32},  {26, 26}};
    static constexpr float splitKnots[5] = {0, 0.62f, 0.74f, 0.86f, 1};
    static constexpr float splitValues[5] = {1.6f, 1.6f, 3.2f, 1.2f, 1.6f};
    // The offset of the halves rests at 1.6 for 62 percent of each 6.4 period, swells to 3.2, dips
    // to 1.2 and ends at 1.6 again, so the loop has no jump.
    const float d = curveAt(std::fmod(time, 6.4f) / 6.4f, splitKnots, splitValues);

    for (const float side : {-1.0f, 1.0f}) {
        const float shift = side * d;
        // Signed side of the fixed diagonal x + y = 64, positive on the half being drawn. The
        // outline is moved first and cut afterwards, so both halves still meet on that diagonal.
        const auto valueOf = [&](const DesignPoint& p) { return (p.x + p.y - 64) * side; };
        DesignPoint moved[8];
        for (int i = 0; i < 8; ++i) {
            moved[i] = {outline[i][0] + shift, outline[i][1] + shift, outline[i][0], outline[i][1]};
        }
        std::vector<DesignPoint> kept;
        for (int i = 0; i < 8; ++i) {
            const DesignPoint& start = moved[i];
            const DesignPoint& end = moved[(i + 1) % 8];
            const float c = valueOf(start), e = valueOf(end);
            if (c >= 0) kept.push_back(start);
            // The edge crosses the diagonal, so c and e differ and the division is sound. With
            // side 1 and d = 1.6, the edge from (32, 4) to (38, 26) has c = -24.8 and e = 3.2 and
            // is cut at f = 0.886. Pushing the start before the cut keeps the outline in order for
            // drawFan.
            if ((c >= 0) != (e >= 0)) {
                const float f = c / (c - e);
                kept.push_back({start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f,
                                start.ux + (end.ux - start.ux) * f,
                                start.uy + (end.uy - start.uy) * f});
            }
        }
        if (kept.size() < 3) continue;
        // The moved centre lies 2d inside the kept half, so the fan covers it properly. Its colour
        // is what logoColour gives for the unmoved centre, where g = 0.5.
        std::vector<SDL_Vertex> vertices{
            vertex(screenX(32 + shift), screenY(32 + shift), kLogoStops[1])};
        for (const DesignPoint& p : kept) {
            vertices.push_back(vertex(screenX(p.x), screenY(p.y), logoColour(p.ux, p.uy)));
        }
        drawFan(renderer, vertices);
    }

    const float q = std::fmod(time, 3.7f);
    const float k = 0.5f - 0.5f * std::cos(2 * kPi * q / 3.7f);
    const uint32_t ring = blendColour(packedColour(241, 220, 255), packedColour(255, 255, 255), k);
    const float w = (0.7f * k + 1.4f) / 2;
    // The ring is a light disc with a dark one over it, so this order is needed. Its middle radius
    // is 5 units, and its thickness 2w pulses between 1.4 and 2.1.
    fillCircle(renderer, cx, cy, (5 + w) * unit, ring);
    fillCircle(renderer, cx, cy, (5 - w) * unit, packedColour(26, 15, 46));

    if (time < 0) return;
    static constexpr float twinkleKnots[5] = {0, 0.7f, 0.78f, 0.88f, 1};
    static constexpr float alphaValues[5] = {0, 0, 1, 0, 0};
    static constexpr float sizeValues[5] = {0.2f, 0.2f, 1.0f, 0.3f, 0.2f};
    static constexpr float turnValues[5] = {0, 0, 45, 90, 90};
    // The second twinkle starts 4.3 later, so the two don't flash together.
    const struct { float x, y, time; } twinkles[2] = {{51, 13, time}, {13, 51, time - 4.3f}};
    for (const auto& twinkle : twinkles) {
        if (twinkle.time < 0) continue;
        const float p = std::fmod(twinkle.time, 9.1f) / 9.1f;
        const float a = curveAt(p, twinkleKnots, alphaValues);
        // The alpha is zero for the first 70 percent and the last 12 percent of each 9.1 period,
        // so the star is built only while it can be seen.
        if (a <= 0.01f) continue;
        const float b = curveAt(p, twinkleKnots, sizeValues);
        // The quarter turn maps the four long tips onto each other, so the star ends in the pose
        // it started from.
        const float turn = curveAt(p, twinkleKnots, turnValues);
        const uint32_t colour = packedColour(241, 220, 255, static_cast<uint32_t>(a * 255));
        drawStar(renderer, screenX(twinkle.x), screenY(twinkle.y), 4 * b * unit, 1.414f * b * unit,
                 turn - 90.0f, colour);
    }
}

}  // namespace ui
