// Which panel or screen gets a frame's input.
#include <gtest/gtest.h>

#include "platform/buttons.h"
#include "ui/session/app.h"
#include "ui/session/input_dispatch.h"
#include "ui/session/overlays.h"

namespace {

using namespace ui;

using namespace platform;

// Table test of the order in which inputReceiver weighs its candidates. Some rows fit two
// receivers at once, and these pin the priority: ZR with A on the games screen must give Search,
// while ZR with the game options open must give GameOptions.
TEST(InputDispatch, TheFirstReceiverThatAppliesGetsTheInput) {
    // `pressed` is a bit mask, so buttons combine with | and 0 means a frame without a press.
    struct Case {
        const char* name;
        bool gameOptionsOpen;
        Screen screen;
        uint64_t pressed;
        InputReceiver receiver;
    };
    const Case cases[] = {
        {"home", false, Screen::Home, kButtonA, InputReceiver::Home},
        {"games", false, Screen::Games, kButtonA, InputReceiver::Games},
        {"nothing pressed still reaches the screen", false, Screen::Games, 0, InputReceiver::Games},
        {"ZR searches from home", false, Screen::Home, kButtonZR, InputReceiver::Search},
        {"ZR searches from the games", false, Screen::Games, kButtonZR | kButtonA,
         InputReceiver::Search},
        {"ZR does not search on the Store", false, Screen::Store, kButtonZR, InputReceiver::Store},
        {"the Store", false, Screen::Store, kButtonA, InputReceiver::Store},
        {"the game options come before ZR", true, Screen::Games, kButtonZR,
         InputReceiver::GameOptions},
        {"the game options come before the screen", true, Screen::Home, kButtonB,
         InputReceiver::GameOptions},
        {"an unknown screen gets nothing", false, static_cast<Screen>(7), kButtonA,
         InputReceiver::None},
    };
    for (const Case& c : cases) {
        // A fresh App for each row, so an overlay flag set by one row can't decide the next.
        App app;
        app.gameOptionsOpen = c.gameOptionsOpen;
        app.screen = c.screen;
        // The row's name tells which case failed, since all rows share this line.
        EXPECT_EQ(inputReceiver(app, c.pressed), c.receiver) << c.name;
    }
}

TEST(InputDispatch, MinusOpensTheSettingsFromEveryScreenAndTheOpenSettingsTakeTheInput) {
    for (Screen screen : {Screen::Home, Screen::Games, Screen::Store}) {
        App app;
        app.screen = screen;
        // ZR is held too, so on Home and Games this also proves that Minus goes before the search.
        EXPECT_EQ(inputReceiver(app, kButtonMinus | kButtonZR), InputReceiver::OpenSettings);
        // Set by hand: the test runs only the choice of receiver, not the code that acts on it.
        app.settingsOpen = true;
        EXPECT_EQ(inputReceiver(app, kButtonMinus), InputReceiver::Settings);
        EXPECT_EQ(inputReceiver(app, kButtonZR), InputReceiver::Settings);
        // An overlay over the settings holds the input, Minus too.
        app.gameOptionsOpen = true;
        EXPECT_EQ(inputReceiver(app, kButtonMinus), InputReceiver::GameOptions);
    }
}

TEST(InputDispatch, TheOverlayOnTopIsTheFirstOpenOneInTheFixedOrder) {
    App app;
    EXPECT_EQ(topOverlay(app), Overlay::None);
    // Opened from the last in the order to the first, each new one goes on top.
    const struct {
        // A pointer to member lets one loop set a different flag at each step.
        bool App::*open;
        Overlay top;
    } steps[] = {
        {&App::settingsOpen, Overlay::Settings},
        {&App::gameOptionsOpen, Overlay::GameOptions},
        {&App::renamePreviewOpen, Overlay::RenamePreview},
        {&App::libraryCheckOpen, Overlay::LibraryCheck},
        {&App::qrOverlayOpen, Overlay::Qr},
    };
    for (const auto& step : steps) {
        // Flags stay set from step to step: at the third, settings, game options and rename
        // preview are all open and the preview must win. Opened in the reverse order, Qr would be
        // the answer every time and the order below it would go untested.
        app.*step.open = true;
        EXPECT_EQ(topOverlay(app), step.top);
    }
    // The overlay on top takes the input; the game options under it get nothing, and neither
    // does the screen.
    EXPECT_EQ(inputReceiver(app, kButtonZR), InputReceiver::QrOverlay);
    // Closing from the top uncovers the next overlay, which takes the same key in turn.
    app.qrOverlayOpen = false;
    EXPECT_EQ(inputReceiver(app, kButtonZR), InputReceiver::LibraryCheck);
    app.libraryCheckOpen = false;
    EXPECT_EQ(inputReceiver(app, kButtonZR), InputReceiver::RenamePreview);
}

}  // namespace
