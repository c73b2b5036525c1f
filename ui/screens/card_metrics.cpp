/*
 * Turns the layout and the card size setting into the pixel sizes that screens read from
 * cardMetrics. applyCardSize copies one of two base tables, adjusts columns and sizes, and assigns
 * the finished set at once; before its first run cardMetrics holds the struct's defaults, which
 * equal the handheld table.
 */
#include "ui/screens/card_metrics.h"

#include <algorithm>

#include "ui/settings/display_options.h"

namespace ui {

CardMetrics cardMetrics;

const float cardScale[3] = {0.84f, 1.0f, 1.14f};

namespace {

constexpr CardMetrics kHandheld{5, 36, 30, 190, 260, 260, 340, 40};
constexpr CardMetrics kTv{4, 60, 28, 204, 280, 290, 370, 44};

int scaled(int base, float scale) {
    return static_cast<int>(static_cast<float>(base) * scale);
}

}  // namespace

int cardSizeIndex(CardSize size) {
    return std::clamp(static_cast<int>(size), 0, 2);
}

void applyCardSize(bool tv) {
    const CardMetrics& base = tv ? kTv : kHandheld;
    const int size = cardSizeIndex(displayOptions.cardSize);
    const float scale = cardScale[size];
    CardMetrics metrics = base;
    if (size == cardSizeIndex(CardSize::Small)) {
        // The row gap keeps its base value. Handheld at Small gives 6 columns of 159 px (190 *
        // 0.84, cut) with gaps of 28 px, 1094 px across.
        metrics.gridColumns += 1;
        metrics.gridColumnGap = static_cast<int>(static_cast<double>(base.gridColumnGap) * 0.8);
    } else if (size == cardSizeIndex(CardSize::Large)) {
        metrics.gridColumns -= 1;
    }
    metrics.gridCardWidth = scaled(base.gridCardWidth, scale);
    metrics.gridCardHeight = scaled(base.gridCardHeight, scale);
    metrics.carouselCardWidth = scaled(base.carouselCardWidth, scale);
    metrics.carouselCardHeight = scaled(base.carouselCardHeight, scale);
    metrics.carouselGap = scaled(base.carouselGap, scale);
    cardMetrics = metrics;
}

}  // namespace ui
