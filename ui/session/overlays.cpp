/*
 * Tests the App's open flags from the topmost overlay down: with qrOverlayOpen and settingsOpen
 * both set, the result is Qr.
 */
#include "ui/session/overlays.h"

#include "ui/session/app.h"

namespace ui {

Overlay topOverlay(const App& app) {
    if (app.qrOverlayOpen) return Overlay::Qr;
    if (app.libraryCheckOpen) return Overlay::LibraryCheck;
    if (app.renamePreviewOpen) return Overlay::RenamePreview;
    if (app.gameOptionsOpen) return Overlay::GameOptions;
    if (app.settingsOpen) return Overlay::Settings;
    return Overlay::None;
}

}  // namespace ui
