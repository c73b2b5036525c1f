#include <SDL.h>

#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"

namespace ui {

namespace {

constexpr int kBadgeWidth = 78;
constexpr int kBadgeHeight = 28;
constexpr uint32_t kBadgeText = packedColour(14, 8, 24);

}  // namespace

void drawOwnedBadge(App& app, int x, int y) {
    fillRoundRectI(app, x, y, kBadgeWidth, kBadgeHeight, kBadgeHeight / 2, app.theme.accent);
    app.drawText(0, "Owned", x + kBadgeWidth / 2, y + 1, kBadgeText, 1);
}

int rightOfOwnedBadge(int x) {
    return x + kBadgeWidth + kMarkGap;
}

}  // namespace ui
