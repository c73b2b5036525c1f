#pragma once
// The nine display settings. They are process-wide: they outlive a UI session and keep their
// values from one session to the next, so that a settings.ini lacking one of their keys keeps
// the value the previous session had. The settings file reads and writes them; the drawing of
// every screen reads them.
#include <cstdint>

namespace ui {

// The values of the settings below, with the numbers settings.ini stores.
enum class CardSize : int32_t { Small = 0, Medium = 1, Large = 2 };
enum class Animations : int32_t { Full = 0, Calm = 1, Off = 2 };
enum class HomeLayout : int32_t { Carousel = 0, Grid = 1 };
enum class GameDetails : int32_t { UnderTheCards = 0, AtTheTop = 1, Hidden = 2 };
enum class HomeAnimation : int32_t { Glide = 0, Spiral = 1, BarrelRoll = 2 };

struct DisplayOptions {
    CardSize cardSize = CardSize::Medium;
    Animations animations = Animations::Full;
    bool backgroundArt = true;  // the selected game's art behind the list
    bool vexaLine = true;       // the animated glow line of the home and games screens
    bool statusBar = true;      // clock, battery and rule line in the header
    HomeLayout homeLayout = HomeLayout::Carousel;
    GameDetails gameDetails = GameDetails::UnderTheCards;
    HomeAnimation homeAnimation = HomeAnimation::Glide;
    bool perfOverlay = false;
};

extern DisplayOptions displayOptions;

}  // namespace ui
