#pragma once
// The body of a UI session: once per displayed frame the events, the buttons with their
// direction repeat, the card layout, the sounds, the background jobs' results, the input and
// the drawing.
#include <cstdint>
#include <functional>

#include "platform/buttons.h"
#include "ui/session/frame_input.h"

namespace ui {

class App;

// Runs frames until the window closes (Ctrl+Q), Plus is pressed or a game is handed over.
void runFrameLoop(App& app, platform::ButtonState& buttons);
// One frame; false when the loop must end, and then the frame is not drawn.
bool runFrame(App& app, platform::ButtonState& buttons);

// The card layout follows the layout setting and the docked state; applied the first time in
// the process and whenever it changes. `now` is SDL ticks.
void followLayout(App& app, uint32_t now);
// Move on any direction press, select on A, back on B.
void playInputSounds(App& app, const FrameInput& input);
// Milliseconds of the performance counter.
double perfNowMs();

// Test-only entry: called once a frame with the App, after the job results and before the
// input reaches its receiver; empty to remove.
void setFrameHookForTest(std::function<void(App&)> hook);

}  // namespace ui
