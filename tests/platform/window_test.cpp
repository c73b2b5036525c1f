/*
 * Tests the main window, its renderer, the buttons drawn on it and the handling of events through
 * SDL, with the dummy video driver and the software renderer. The window tests pass or push
 * made-up events, draw, and then look at pixels, window flags, the platform's globals and the log.
 * Globals such as the quit flag and the last mouse tick carry over between steps, so the tests
 * reset them or measure from them. The failure test has a plain folder fixture, because creating a
 * window must fail there.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/buttons.h"
#include "platform/events.h"
#include "platform/process_launch.h"
#include "platform/renderer.h"
#include "platform/stages.h"
#include "platform/window.h"
#include "platform/window_buttons.h"
#include "tests/platform/main_window_fixture.h"

namespace {

using qxtest::colourNear;

class WindowTest : public qxtest::MainWindowTest {
protected:
    // The desktop kind of full screen contains this bit too, so the test is true for both kinds.
    bool fullScreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

    // A 1280 x 720 window, so that logical pixels are output pixels.
    void useExactWindow() {
        // Full screen is left first, since there the display decides the size. Pumping lets the
        // change arrive before the output size is read.
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, 1280, 720);
        SDL_PumpEvents();
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 720);
    }
};

TEST_F(WindowTest, OpensDesktopFullScreenWithTheSoftwareRendererStandingIn) {
    EXPECT_EQ(platform::mainWindow, window);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Quorvex Halvorn");
    // The desktop constant has more than one bit, one of them shared with plain full screen. Only
    // comparing the masked value with the whole constant tells the two apart.
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    EXPECT_STREQ(info.name, "software");
    int logicalWidth = 0, logicalHeight = 0;
    // The logical size is 1280 x 720 whatever the display measures, so drawing code can use fixed
    // coordinates.
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    EXPECT_EQ(logicalWidth, 1280);
    EXPECT_EQ(logicalHeight, 720);

    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    EXPECT_EQ(platform::displayRect.width, bounds.w);
    EXPECT_EQ(platform::displayRect.height, bounds.h);
    EXPECT_GT(bounds.w, 0);

    const std::string log = logText();
    EXPECT_NE(
        log.find("window: " + std::to_string(bounds.w) + "x" + std::to_string(bounds.h) + " on a "),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("video driver dummy"), std::string::npos) << log;
    EXPECT_NE(log.find("renderer: software, software, output "), std::string::npos) << log;
    EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
}

TEST_F(WindowTest, PresentStampsEveryFrameAndLogsTheFirstOnce) {
    // The counter is global, so the test checks its growth and not its value.
    const uint32_t before = platform::frameCount.load();
    platform::presentFrame(renderer);
    platform::presentFrame(renderer);
    EXPECT_EQ(platform::frameCount.load(), before + 2);
    // The set low bit keeps a stamp from ever being 0, the value that the watchdog's cases use for
    // no frame yet.
    EXPECT_NE(platform::lastPresentTick.load() & 1u, 0u);
    EXPECT_STREQ(platform::currentStage.load(), "present");
    const std::string log = logText();
    const size_t first = log.find("first frame shown");
    EXPECT_NE(first, std::string::npos) << log;
    // Searching on from just past the first hit must find nothing, although two frames were shown.
    EXPECT_EQ(log.find("first frame shown", first + 1), std::string::npos) << log;
}

TEST_F(WindowTest, WindowButtonsFollowTheMouseAndFadeOut) {
    // The pixel and mouse positions below are only right when one logical pixel is one output
    // pixel.
    useExactWindow();
    // These values are also the indexes into hoverX.
    constexpr int kNoHover = 0, kHoverToggle = 1, kHoverClose = 2;
    struct Case {
        uint32_t idle;
        int hover;
        SDL_Color toggleFill, closeFill, icon;
    };
    // Drawn over black, so each colour is the button's colour times its alpha.
    const auto times = [](int r, int g, int b, int alpha) {
        // Whole-number division rounds down: times(30, 20, 60, 229) gives 26, 17, 53. The
        // comparisons use colourNear, which leaves room for the renderer's own rounding.
        return SDL_Color{static_cast<uint8_t>(r * alpha / 255),
                         static_cast<uint8_t>(g * alpha / 255),
                         static_cast<uint8_t>(b * alpha / 255), 255};
    };
    // The buttons are at full strength until 2500 ms without mouse movement, then fade in a
    // straight line to nothing at 3000. A resting fill has alpha 229, about 0.9 of 255, while the
    // hovered close button is opaque.
    const Case cases[] = {
        {0, kNoHover, times(30, 20, 60, 229), times(30, 20, 60, 229), times(244, 238, 255, 255)},
        {2499, kHoverToggle, times(150, 90, 220, 229), times(30, 20, 60, 229),
         times(244, 238, 255, 255)},
        {100, kHoverClose, times(30, 20, 60, 229), times(220, 60, 70, 255),
         times(244, 238, 255, 255)},
        // 255 * (3000 - 2750) / 500 = 127, the fill at 127 * 0.9 = 114.
        {2750, kNoHover, times(30, 20, 60, 114), times(30, 20, 60, 114), times(244, 238, 255, 127)},
        {3000, kNoHover, times(0, 0, 0, 0), times(0, 0, 0, 0), times(0, 0, 0, 0)},
    };
    // 600 lies on no button, 1190 on the full-screen button and 1240 on the close button.
    const int hoverX[] = {600, 1190, 1240};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "idle " << c.idle << " hover " << c.hover);
        // The motion sets both the hover position and lastMouseTick. Idle time is then added to
        // that tick in the draw call, so the test needs no real waiting.
        ASSERT_TRUE(platform::filterEvent(mouse(SDL_MOUSEMOTION, hoverX[c.hover], 12)));
        clear(0, 0, 0);
        platform::drawWindowButtons(renderer, platform::lastMouseTick + c.idle);
        // Both points lie 2 pixels inside the left edge of their button, where they show the fill
        // and not the icon.
        const SDL_Color toggle = pixelAt(1178, 20), close = pixelAt(1228, 20);
        EXPECT_TRUE(colourNear(toggle, c.toggleFill.r, c.toggleFill.g, c.toggleFill.b));
        EXPECT_TRUE(colourNear(close, c.closeFill.r, c.closeFill.g, c.closeFill.b));
        // A point on the cross's middle stroke and on the outline's top edge.
        const SDL_Color cross = pixelAt(1248, 12), frame = pixelAt(1198, 5);
        // An icon at full strength or fully gone has a known colour. At half strength it mixes
        // with the fill: 244 * 127 / 255 = 121 plus about half of the fill's 13 gives some 128, so
        // being over 80 brighter than the fill is enough.
        if (c.icon.r == 244 || c.idle >= 3000) {
            EXPECT_TRUE(colourNear(cross, c.icon.r, c.icon.g, c.icon.b));
            EXPECT_TRUE(colourNear(frame, c.icon.r, c.icon.g, c.icon.b));
        } else {
            // Half-faded icon over the half-faded fill.
            EXPECT_GT(cross.r, close.r + 80);
            EXPECT_GT(frame.r, toggle.r + 80);
        }
        // Nothing outside the buttons.
        EXPECT_TRUE(colourNear(pixelAt(1172, 20), 0, 0, 0));
    }
}

TEST_F(WindowTest, NoButtonsBeforeTheMouseMovesAndTheCursorHidesWhenFullScreen) {
    useExactWindow();
    clear(0, 0, 0);
    // The tick is within the 3000 ms for which buttons show, so they stay away only because the
    // mouse has not moved yet.
    platform::drawWindowButtons(renderer, 100);
    EXPECT_TRUE(colourNear(pixelAt(1178, 20), 0, 0, 0));
    // SDL_QUERY asks for the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);  // windowed: always shown

    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Without any motion the idle time counts from tick 0: 2999 still shows the cursor and 3000
    // hides it.
    platform::drawWindowButtons(renderer, 2999);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    platform::drawWindowButtons(renderer, 3000);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ASSERT_TRUE(platform::filterEvent(mouse(SDL_MOUSEMOTION, 10, 10)));
    // The cursor's state is updated while drawing, so the motion needs this call before its effect
    // can be seen.
    platform::drawWindowButtons(renderer, platform::lastMouseTick + 10);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowTest, QuitKeysAndButtonsEndTheSessionAndToggleKeysSwitchFullScreen) {
    struct Case {
        const char* name;
        SDL_Event event;
        bool quits;
        bool toggles;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const auto repeated = [](SDL_Event event) {
        event.key.repeat = 1;
        return event;
    };
    // The rows run in order on one window, so each toggle starts from the state the row before
    // left. The close button covers x 1226 to 1269 and y 0 to 23, both ends included; 1270 and 24
    // are just outside.
    const Case cases[] = {
        {"Ctrl+Q", keyDown(SDLK_q, KMOD_LCTRL), true, false},
        {"right Ctrl+Q", keyDown(SDLK_q, KMOD_RCTRL), true, false},
        {"window closed", quit, true, false},
        {"close button corner", mouse(SDL_MOUSEBUTTONDOWN, 1226, 0), true, false},
        {"close button far corner", mouse(SDL_MOUSEBUTTONDOWN, 1269, 23), true, false},
        {"Q alone", keyDown(SDLK_q), false, false},
        {"Return alone", keyDown(SDLK_RETURN), false, false},
        {"keypad Enter alone", keyDown(SDLK_KP_ENTER), false, false},
        {"right of the close button", mouse(SDL_MOUSEBUTTONDOWN, 1270, 20), false, false},
        {"below the close button", mouse(SDL_MOUSEBUTTONDOWN, 1240, 24), false, false},
        {"F11", keyDown(SDLK_F11), false, true},
        {"Alt+Return", keyDown(SDLK_RETURN, KMOD_LALT), false, true},
        {"Alt+keypad Enter", keyDown(SDLK_KP_ENTER, KMOD_RALT), false, true},
        {"full-screen button", mouse(SDL_MOUSEBUTTONDOWN, 1176, 0), false, true},
        // A held key's repeats leave the window as its first press left it.
        {"F11 held", repeated(keyDown(SDLK_F11)), false, false},
        {"Alt+Return held", repeated(keyDown(SDLK_RETURN, KMOD_LALT)), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing else here clears the flag, and one quitting row would make the later ones look
        // like quits.
        platform::quitRequested = false;
        const bool wasFullScreen = fullScreen();
        // The filter returns false only for a quit; events that toggle full screen still return
        // true.
        EXPECT_EQ(platform::filterEvent(c.event), !c.quits);
        EXPECT_EQ(platform::quitRequested, c.quits);
        EXPECT_EQ(fullScreen(), c.toggles ? !wasFullScreen : wasFullScreen);
    }
    // Four toggles: the last went from a window back to full-screen on the desktop.
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
}

TEST_F(WindowTest, PumpStopsAtAQuitAndKeepsReportingIt) {
    platform::quitRequested = false;
    EXPECT_TRUE(platform::pumpEvents());
    // SDL copies a pushed event into its queue, so a local variable will do.
    SDL_Event event = keyDown(SDLK_q, KMOD_LCTRL);
    SDL_PushEvent(&event);
    SDL_Event later = mouse(SDL_MOUSEMOTION, 5, 5);
    SDL_PushEvent(&later);
    EXPECT_FALSE(platform::pumpEvents());
    EXPECT_TRUE(platform::quitRequested);
    // With a null buffer, peeking only counts the matching events and removes none.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 1)
        << "the events after the quit stay queued";
    // The queue now holds just a mouse motion, so false can only come from the quit remembered
    // earlier.
    EXPECT_FALSE(platform::pumpEvents());
}

TEST_F(WindowTest, KeyEventsBetweenTwoReadingsOfTheButtonsCount) {
    const auto keyUp = [](SDL_Keycode code) {
        SDL_Event event = keyDown(code);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        return event;
    };
    // Pushed events do not change SDL's keyboard state, so the presses read below come from the
    // events noted while pumping.
    const auto pump = [](const std::vector<SDL_Event>& events) {
        for (SDL_Event event : events) SDL_PushEvent(&event);
        return platform::pumpEvents();
    };
    platform::ButtonState state;
    platform::buttonStateInit(state);
    // A tap during a slow frame: the keyboard state shows neither event by the next reading.
    ASSERT_TRUE(pump({keyDown(SDLK_RETURN), keyUp(SDLK_RETURN)}));
    platform::readButtons(state);
    // Held now but not at the reading before: this is how a new press is told from a key that
    // stays down.
    EXPECT_EQ(state.held & ~state.previous, platform::kButtonA);
    platform::readButtons(state);
    // The tap lasts for one reading only; otherwise A would seem stuck.
    EXPECT_EQ(state.held, 0u);

    // Held at one reading, up and down again before the next: a second press. A repeat of a
    // held key is none.
    platform::noteButtonEvent(keyDown(SDLK_DOWN));
    platform::readButtons(state);
    EXPECT_EQ(state.held & ~state.previous, platform::kButtonDown);
    // Down was held at the last reading, so the new press shows only if the release in between
    // also takes it out of the previous state.
    ASSERT_TRUE(pump({keyUp(SDLK_DOWN), keyDown(SDLK_DOWN), keyUp(SDLK_DOWN)}));
    platform::readButtons(state);
    EXPECT_EQ(state.held & ~state.previous, platform::kButtonDown);
    SDL_Event repeat = keyDown(SDLK_DOWN);
    repeat.key.repeat = 1;
    // The release is followed by a mere repeat, which must not pass for a press.
    ASSERT_TRUE(pump({keyUp(SDLK_DOWN), repeat}));
    platform::readButtons(state);
    EXPECT_EQ(state.held & ~state.previous, 0u);

    // Alt+Return is the full-screen toggle, not A.
    platform::noteButtonEvent(keyDown(SDLK_RETURN, KMOD_LALT));
    platform::readButtons(state);
    EXPECT_EQ(state.held, 0u);
    // A new state forgets what was noted for the old one.
    platform::noteButtonEvent(keyDown(SDLK_ESCAPE));
    platform::buttonStateInit(state);
    platform::readButtons(state);
    EXPECT_EQ(state.held, 0u);
}

TEST_F(WindowTest, AHiddenWindowIsWaitedForAndShownAgain) {
    SDL_HideWindow(window);
    ASSERT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
    // The call waits while the window is hidden and returns true once it is back, as no quit came
    // in.
    EXPECT_TRUE(platform::pumpEvents());
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_FALSE(platform::windowWaiting);
    const std::string log = logText();
    const size_t waiting = log.find("window minimized or hidden: waiting");
    ASSERT_NE(waiting, std::string::npos) << log;
    // The search starts at the waiting line, so the return has to be logged after it.
    EXPECT_NE(log.find("window back", waiting), std::string::npos) << log;

    // Shown again at most every 2 s: hidden right after a reshow, it stays hidden until then.
    SDL_HideWindow(window);
    // The 2 s run from the earlier reshow, a little before this start, so the bound of 1500 ms
    // leaves room for the time already gone.
    const uint32_t start = SDL_GetTicks();
    EXPECT_TRUE(platform::pumpEvents());
    EXPECT_GE(SDL_GetTicks() - start, 1500u);
}

}  // namespace

namespace {

class WindowFailureTest : public qxtest::FoldersTest {};

TEST_F(WindowFailureTest, FailuresAreLoggedWithSdlsReasonAndGiveNull) {
    platform::openLog(root());
    // A video driver that does not exist: no window can be made.
    const std::string driver =
        getenv("SDL_VIDEODRIVER") != nullptr ? getenv("SDL_VIDEODRIVER") : "";
    // The old value was copied into a string first, because setenv may invalidate the pointer that
    // getenv gave.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_EQ(platform::createMainWindow("", 0, 0, 1280, 720, 0), nullptr);
    EXPECT_EQ(platform::mainWindow, nullptr);
    // A variable that was unset is removed again and not set to an empty text, so later tests find
    // the environment as it was.
    if (driver.empty()) {
        unsetenv("SDL_VIDEODRIVER");
    } else {
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    }
    // Without a window neither the accelerated renderer nor the software one can be made, so the
    // call runs through its fallback to the final failure.
    EXPECT_EQ(platform::createMainRenderer(nullptr, -1, SDL_RENDERER_ACCELERATED), nullptr);
    // Closed before reading, so that the buffered lines are in the file.
    fclose(platform::logFile);
    platform::logFile = nullptr;
    const std::string log = qxtest::readFile(root() + "/halvorn.log");
    EXPECT_NE(log.find("window: FAILED: "), std::string::npos) << log;
    // The software renderer was tried before the failure was reported.
    const size_t fallback = log.find("using the software renderer");
    ASSERT_NE(fallback, std::string::npos) << log;
    EXPECT_NE(log.find("renderer: FAILED: ", fallback), std::string::npos) << log;
}

}  // namespace
