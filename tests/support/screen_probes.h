#pragma once
// What the end-to-end tests look for on the screen of the real program: colours at points,
// changes in boxes, the toast, and a wait for a screenshot that shows something.
#include <functional>
#include <string>

#include "tests/support/ui_driver.h"

namespace qxtest {

// The built-in theme's colours.
inline constexpr Rgb kBuiltInTop{23, 12, 41};  // the top of the background
inline constexpr Rgb kBuiltInAccent{204, 119, 255};
inline constexpr Rgb kBuiltInPanel{26, 16, 41};

bool showsColour(const Screenshot& shot, int x, int y, Rgb colour, int tolerance = 12);
// Any pixel of the box (x, y, w, h) shows the colour.
bool showsColourIn(const Screenshot& shot, int x, int y, int w, int h, Rgb colour,
                   int tolerance = 12);
// Any pixel of the box (x, y, w, h) differs between the two.
bool changedIn(const Screenshot& a, const Screenshot& b, int x, int y, int w, int h);
// The toast's text, in the built-in accent colour, in the band above the bottom edge where it
// stands while no progress line is shown (on the Store screen, over the hint row), and where
// neither the screens nor the overlays draw anything of that colour.
bool toastShown(const Screenshot& shot);
// The library-check panel (140, 70, 1000, 560) with its sparkle at (194, 126), where the screens
// beneath draw nothing of the accent colour.
bool libraryPanelShown(const Screenshot& shot);
// The rename preview (90, 40, 1100, 600) with its sparkle at (144, 96), where the screens
// beneath draw nothing of the accent colour.
bool renamePreviewShown(const Screenshot& shot);

// Screenshots every pauseMs until one satisfies `shows`, for up to the time-out (however long
// each screenshot takes) or until the program has ended; the last one taken.
Screenshot screenShowing(UiDriver& driver, const std::string& name,
                         const std::function<bool(const Screenshot&)>& shows,
                         double timeoutSeconds = 120, int pauseMs = 200);

}  // namespace qxtest
