#pragma once
// The box-art download as the interface runs it: the automatic start, its result when a run
// ends, the pictures it saves while it goes on, and its progress line.
#include <string>

namespace ui {

class App;

// At the start of a UI session, with box art for new games on: the automatic run, unless a run
// found the picture servers out of reach within the last half hour.
void startBoxArtForNewGames(App& app);
// Once a frame, the first of the job results: when a run has ended, the pictures are read
// anew and its outcome is the toast. While a run goes on, the pictures remembered as missing
// are asked for again whenever it has saved one, so covers appear as they arrive.
void collectBoxArtResult(App& app);
// "Box art · <label>  <processed>/<total>  (<found> found)", at most 127 bytes.
std::string boxArtProgressLine(const App& app);
float boxArtProgressFill(const App& app);

}  // namespace ui
