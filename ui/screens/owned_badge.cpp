#include <SDL.h>

#include <algorithm>

#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/screens/games_parts.h"
#include "ui/session/app.h"

namespace ui {

namespace {

constexpr int kBadgeLeastWidth = 78;
constexpr int kBadgeHeight = 28;
// Between the word and the pill's round ends.
constexpr int kBadgePadding = 10;
constexpr uint32_t kBadgeText = packedColour(14, 8, 24);
constexpr const char* kBadgeWord = "Owned";

// As wide as the word needs in the theme's font, so that it stays inside the pill.
int badgeWidth(App& app) {
    return std::max(kBadgeLeastWidth, app.textWidth(0, kBadgeWord) + 2 * kBadgePadding);
}

}  // namespace

void drawOwnedBadge(App& app, int x, int y) {
    const int width = badgeWidth(app);
    fillRoundRectI(app, x, y, width, kBadgeHeight, kBadgeHeight / 2, app.theme.accent);
    app.drawText(0, kBadgeWord, x + width / 2, y + (kBadgeHeight - app.lineHeight(0)) / 2,
                 kBadgeText, 1);
}

int rightOfOwnedBadge(App& app, int x) {
    return x + badgeWidth(app) + kMarkGap;
}

}  // namespace ui
