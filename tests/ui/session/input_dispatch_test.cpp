// Which panel or screen gets a frame's input.
#include <gtest/gtest.h>

#include "platform/buttons.h"
#include "ui/session/app.h"
#include "ui/session/input_dispatch.h"

namespace {

using namespace ui;

using namespace platform;

TEST(InputDispatch, TheFirstReceiverThatAppliesGetsTheInput) {
    struct Case {
        const char* name;
        bool gameOptionsOpen;
        int screen;
        uint64_t pressed;
        InputReceiver receiver;
    };
    const Case cases[] = {
        {"home", false, 0, kButtonA, InputReceiver::Home},
        {"games", false, 1, kButtonA, InputReceiver::Games},
        {"nothing pressed still reaches the screen", false, 1, 0, InputReceiver::Games},
        {"ZR searches from home", false, 0, kButtonZR, InputReceiver::Search},
        {"ZR searches from the games", false, 1, kButtonZR | kButtonA, InputReceiver::Search},
        {"ZR does not search on the Store", false, 2, kButtonZR, InputReceiver::None},
        {"the game options come before ZR", true, 1, kButtonZR, InputReceiver::GameOptions},
        {"the game options come before the screen", true, 0, kButtonB, InputReceiver::GameOptions},
        {"an unknown screen gets nothing", false, 7, kButtonA, InputReceiver::None},
    };
    for (const Case& c : cases) {
        App app;
        app.gameOptionsOpen = c.gameOptionsOpen;
        app.screen = c.screen;
        EXPECT_EQ(inputReceiver(app, c.pressed), c.receiver) << c.name;
    }
}

}  // namespace
