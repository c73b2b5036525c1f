#pragma once

namespace ui {

// Runs one whole UI session: 0, or 1 when SDL, the window, the renderer or the fonts fail.
int runUi();

}  // namespace ui
