/*
 * Draws a horizontal glowing line that grows out from x = 640 with the progress, and at full
 * animation a highlight with a sparkle running along it.
 */
#include <cmath>

#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"

namespace ui {

void App::drawGlowLine(int y, float time, uint8_t red, uint8_t green, uint8_t blue,
                       float progress) {
    if (!displayOptions.vexaLine) return;
    const int half = static_cast<int>(640 * progress);
    const uint32_t a = packedColour(red, green, blue);
    const uint32_t b = theme.text;
    const float left = static_cast<float>(640 - half);
    const float span = static_cast<float>(2 * half);
    // Drawn from tall and faint to thin and strong, so the overlapping alphas build up towards the
    // middle.
    const struct {
        int height, radius, alpha;
        uint32_t colour;
    } layers[] = {{14, 7, 18, a}, {10, 5, 40, a}, {6, 3, 62, a}, {2, 1, 84, a}, {2, 1, 150, b}};
    for (const auto& layer : layers) {
        fillRoundRect(left, static_cast<float>(y - layer.height / 2), span,
                      static_cast<float>(layer.height), layer.radius,
                      withAlpha(layer.colour, layer.alpha));
    }
    if (displayOptions.animations != Animations::Full) return;
    // One run from the left end to the right takes 1 / 0.35, about 2.86 units of time.
    const float o = std::fmod(0.35f * time, 1.0f);
    const int sx = static_cast<int>(half * 2 * o + 640 - half);
    // Six bars share the centre sx, narrowing from 121 to 1 pixel while their alpha rises from 40
    // to 190.
    for (int i = 0; i < 6; ++i) {
        fillRoundRectI(*this, sx - 60 + 12 * i, y - 3, 121 - 24 * i, 6, 3,
                       withAlpha(a, 40 + 30 * i));
    }
    drawSparkle(renderer, static_cast<float>(sx), static_cast<float>(y), 9, withAlpha(b, 230));
}

}  // namespace ui
