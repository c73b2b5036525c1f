/*
 * Routes a frame's input in two steps: one function picks the receiver from the app's state and
 * the pressed buttons without changing anything, the other calls that receiver's handler. The
 * choice is made anew on every call, so nothing is remembered here between frames. Handlers get
 * the whole input, not just the button that decided the choice.
 */
#include "ui/session/input_dispatch.h"

#include <SDL.h>

#include "platform/buttons.h"
#include "ui/overlays/qr_overlay.h"
#include "ui/overlays/settings_rows.h"
#include "ui/overlays/tool_panels.h"
#include "ui/session/app.h"
#include "ui/session/overlays.h"

namespace ui {

InputReceiver inputReceiver(const App& app, uint64_t pressed) {
    switch (topOverlay(app)) {
        case Overlay::None:
            // Only this case goes on to the buttons and screens below; every other one returns.
            break;
        case Overlay::Qr:
            return InputReceiver::QrOverlay;
        case Overlay::LibraryCheck:
            return InputReceiver::LibraryCheck;
        case Overlay::RenamePreview:
            return InputReceiver::RenamePreview;
        case Overlay::GameOptions:
            return InputReceiver::GameOptions;
        case Overlay::Settings:
            return InputReceiver::Settings;
        default:
            // An open overlay holds the input, also one that reads none of it.
            return InputReceiver::None;
    }
    // Tested before ZR and the screens: Minus and ZR pressed in one frame open the settings, and
    // the search is dropped.
    if ((pressed & platform::kButtonMinus) != 0) return InputReceiver::OpenSettings;
    if ((pressed & platform::kButtonZR) != 0 && app.screen != Screen::Store)
        return InputReceiver::Search;
    // ZR pressed in the Store gets here and reaches storeInput with the rest of the input.
    if (app.screen == Screen::Store) return InputReceiver::Store;
    if (app.screen == Screen::Home) return InputReceiver::Home;
    if (app.screen == Screen::Games) return InputReceiver::Games;
    return InputReceiver::None;
}

bool dispatchInput(App& app, const FrameInput& input) {
    switch (inputReceiver(app, input.pressed)) {
        case InputReceiver::QrOverlay:
            qrOverlayInput(app, input);
            return false;
        case InputReceiver::LibraryCheck:
            libraryCheckInput(app, input);
            return false;
        case InputReceiver::RenamePreview:
            renamePreviewInput(app, input);
            return false;
        case InputReceiver::GameOptions:
            app.gameOptionsInput(input);
            return false;
        case InputReceiver::Settings:
            app.settingsInput(input);
            return false;
        case InputReceiver::OpenSettings:
            openSettings(app, SDL_GetTicks());
            return false;
        case InputReceiver::Search:
            app.searchGames();
            return false;
        case InputReceiver::Store:
            storeInput(app, input);
            return false;
        case InputReceiver::Home:
            homeInput(app, input);
            return false;
        case InputReceiver::Games:
            // The only answer passed on: a launch reported by any other receiver would not end the
            // loop.
            return gamesInput(app, input);
        case InputReceiver::None:
            return false;
    }
    return false;
}

}  // namespace ui
