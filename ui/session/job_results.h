#pragma once
// The frame's place for the background jobs' results, between the sounds and the input; Plus
// is taken here too.
#include <cstdint>

namespace ui {

class App;

// False when the loop must end (Plus).
bool collectJobResults(App& app, uint64_t pressed);

}  // namespace ui
