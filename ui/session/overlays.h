#pragma once
// The overlays and panels over the base screen, and which of them is on top: the one that gets
// the frame's input (inputReceiver) and the one the frame draws over the base screen
// (App::drawFrame). Each is open while its flag in the App is set; several may be.

namespace ui {

class App;

enum class Overlay { None, Qr, LibraryCheck, RenamePreview, GameOptions, Settings };

// The first open one in this fixed order: the QR overlay, the library-check panel, the rename
// preview, the game options, the settings; None when none is open.
Overlay topOverlay(const App& app);

}  // namespace ui
