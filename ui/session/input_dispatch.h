#pragma once
// The frame's input goes to exactly one receiver: the overlay on top (see overlays.h), else a
// global button, else the base screen.
#include <cstdint>

#include "ui/session/frame_input.h"

namespace ui {

class App;

enum class InputReceiver {
    QrOverlay,      // the QR overlay is on top
    LibraryCheck,   // the library-check panel is on top
    RenamePreview,  // the rename preview is on top
    GameOptions,    // the game options overlay is on top
    Settings,       // the settings overlay is on top
    OpenSettings,   // Minus with no overlay open
    Search,         // ZR outside the Store
    Store,
    Home,
    Games,
    None,
};

// Who gets this frame's input, in the fixed order of the panels and screens.
InputReceiver inputReceiver(const App& app, uint64_t pressed);
// Hands the input over; true when a game was handed over for launch and the loop must end.
bool dispatchInput(App& app, const FrameInput& input);

}  // namespace ui
