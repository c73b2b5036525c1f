#include "ui/session/input_dispatch.h"

#include "platform/buttons.h"
#include "ui/session/app.h"

namespace ui {

InputReceiver inputReceiver(const App& app, uint64_t pressed) {
    // The QR overlay, the library-check panel and the rename preview come first, with their
    // panels.
    if (app.gameOptionsOpen) return InputReceiver::GameOptions;
    // The settings overlay comes next, and Minus opening it, with the settings screen.
    if ((pressed & platform::kButtonZR) != 0 && app.screen != Screen::Store)
        return InputReceiver::Search;
    // Screen 2 goes to the Store screen, with the Store.
    if (app.screen == Screen::Home) return InputReceiver::Home;
    if (app.screen == Screen::Games) return InputReceiver::Games;
    return InputReceiver::None;
}

bool dispatchInput(App& app, const FrameInput& input) {
    switch (inputReceiver(app, input.pressed)) {
        case InputReceiver::GameOptions:
            app.gameOptionsInput(input);
            return false;
        case InputReceiver::Search:
            app.searchGames();
            return false;
        case InputReceiver::Home:
            homeInput(app, input);
            return false;
        case InputReceiver::Games:
            return gamesInput(app, input);
        case InputReceiver::None:
            return false;
    }
    return false;
}

}  // namespace ui
