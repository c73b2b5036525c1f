#pragma once
// The pieces of the home screen that its files share: the entries behind the shelf ids, the
// grid's columns, and the two layouts drawn at a given tick (drawHome passes SDL's ticks;
// tests pass their own, so that a frame can be drawn again exactly).
#include <cstdint>
#include <string>

#include "library/system.h"

namespace ui {

class App;

// Columns of the home grid by card size: 5 small, 4 medium, 3 large.
int homeGridColumns();

// What the home screen says when it has no systems to show: that the data folder can't be
// reached or made, why systems.ini can't be read, or that it lists none.
std::string noSystemsText(const App& app);

// The carousel: cards, the glow line and the info line.
void drawHomeCarousel(App& app, uint32_t ticks);
// The left edge of the carousel's selected card with its ring, once it stands still.
int homeCarouselSelectedLeft();
// The grid: clipped cards and the info line.
void drawHomeGrid(App& app, uint32_t ticks);
// The info line about the selected entry, centred from y down; it gives way to a toast that
// reaches it.
void drawHomeInfoLine(App& app, const std::string& text, int y);

// The values of one carousel card's switch transform.
struct CardSwitch {
    float angle = 0;   // degrees, about the card's centre
    float scale = 1;   // E
    float height = 1;  // B, the barrel roll's squeeze
    float dx = 0;
    float dy = 0;
    bool flipped = false;
};

// The transform of card i (sel selected) at (x, y, cw, ch) with the entrance's o and u.
CardSwitch cardSwitchOf(const App& app, int i, int sel, int x, int y, int cw, int ch, float o,
                        float u, uint32_t ticks);
// Draws the card through App::homeSwitchTexture with the transform, or plainly when the
// transform is neutral or the texture can't be made.
void drawSwitchedCard(App& app, const CardSwitch& change, int x, int y, int cw, int ch,
                      bool selected, int32_t entry);

}  // namespace ui
