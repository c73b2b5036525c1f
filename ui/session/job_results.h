#pragma once
// The results of the background jobs, taken once a frame in a fixed order and turned into
// toasts. Each done flag is exchanged with false, so each result is taken exactly once.
#include <cstdint>

namespace ui {

class App;

// False when the loop must end (Plus).
bool collectJobResults(App& app, uint64_t pressed);

}  // namespace ui
