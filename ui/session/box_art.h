#pragma once
// The box-art download as the interface runs it: its result when a run ends, the pictures it
// saves while it goes on, and its progress line.
#include <string>

namespace ui {

class App;

// Once a frame, the first of the job results: when a run has ended, the pictures are read
// anew and its outcome is the toast. While a run goes on, the pictures remembered as missing
// are asked for again whenever it has saved one, so covers appear as they arrive.
void collectBoxArtResult(App& app);
// "Box art · <label>  <processed>/<total>  (<found> found)", at most 127 bytes.
std::string boxArtProgressLine(const App& app);
float boxArtProgressFill(const App& app);

}  // namespace ui
