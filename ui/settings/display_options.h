#pragma once
// The nine display settings. They are process-wide: they outlive a UI session and keep their
// values from one session to the next. The settings file reads and writes them; the drawing
// of every screen reads them.

namespace ui {

struct DisplayOptions {
    int cardSize = 1;           // 0 Small, 1 Medium, 2 Large
    int animations = 0;         // 0 Full, 1 Calm, 2 Off
    bool backgroundArt = true;  // the selected game's art behind the list
    bool vexaLine = true;       // the animated glow line of the home and games screens
    bool statusBar = true;      // clock, battery and rule line in the header
    int homeLayout = 0;         // 0 Carousel, 1 Grid
    int gameDetails = 0;        // 0 Under the cards, 1 At the top, 2 Hidden
    int homeAnimation = 0;      // 0 Glide, 1 Spiral, 2 Barrel roll
    bool perfOverlay = false;
};

extern DisplayOptions displayOptions;

}  // namespace ui
