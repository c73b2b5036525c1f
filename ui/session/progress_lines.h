#pragma once
// The progress lines of the running background jobs, and where they stand so that they cover
// no text. The home carousel and the Vexa view with its details under the cards show centred
// texts right above the hint row: there the first line stands in the header's free room, left
// of the clock, and the others at the top left below the header, beside the selected card.
// Over the game options the first line takes the panel's bottom band, which the summary leaves
// to it. Everywhere else the lines stand above the hint row, stacked upward, and the screens end
// their lists and texts above them.
#include <vector>

#include "ui/session/library_tools.h"

namespace ui {

class App;

enum class ProgressPlace { Header, OptionsBand, AboveHints };

// The lines of the jobs that run, in the order they stack: the box art, the file-name check,
// Rename all or Undo, the Store, the backup, the update, the library check.
std::vector<ProgressLine> progressLines(App& app);
// Where this frame's screen and overlay have them stand.
ProgressPlace progressPlace(const App& app);
// The bottom line that the first progress line stands on above the hint row.
inline constexpr int kFirstProgressLine = 672;
// The top of the lines standing above the hint row (each 56 px high with its gap), which the
// screen's texts end above; kFirstProgressLine when none stand there.
int progressBottomLine(App& app);
// Draws the lines in their place. In the game options' band only the first, and only while no
// toast takes that band.
void drawProgressLines(App& app);

}  // namespace ui
