#pragma once
// The card and grid metrics of the home and games screens, written only by applyCardSize,
// which follows the card size setting and the TV or handheld layout. Process-wide, like the
// display options they come from: a new session applies them again only when the layout
// changed (followLayout).
#include "ui/settings/display_options.h"

namespace ui {

struct CardMetrics {
    int gridColumns = 5;
    int gridColumnGap = 36;
    int gridRowGap = 30;
    int gridCardWidth = 190;
    int gridCardHeight = 260;
    int carouselCardWidth = 260;
    int carouselCardHeight = 340;
    int carouselGap = 40;
};

extern CardMetrics cardMetrics;

// Card scale by card size: Small, Medium, Large.
extern const float cardScale[3];
// The card size as an index of cardScale; a value beyond the three is taken as the nearest.
int cardSizeIndex(CardSize size);

// Sets cardMetrics from the layout (TV or handheld) and displayOptions.cardSize.
void applyCardSize(bool tv);

}  // namespace ui
