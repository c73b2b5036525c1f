/*
 * Gives UI tests a live window and renderer, plus helpers to build input events and read back
 * drawn pixels. SetUp opens the log before it starts SDL and then creates the window and the
 * renderer; TearDown destroys them in reverse, resets the platform's global state and closes the
 * log before the folders go. A derived fixture that overrides either method has to call this one.
 */
#pragma once
// A UI session's window and renderer under SDL's dummy video driver, with a log to read.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/events.h"
#include "platform/log.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "tests/support/test_folders.h"

namespace qxtest {

class MainWindowTest : public FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        platform::openLog(root());
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        window = platform::createMainWindow("ignored", 0, 0, 1280, 720, 0);
        ASSERT_NE(window, nullptr);
        renderer = platform::createMainRenderer(
            window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        ASSERT_NE(renderer, nullptr);
    }

    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion stopped SetUp halfway, so each pointer
        // may still be null.
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
        platform::forgetSessionWindow();
        // A global, so a quit asked for in one test would otherwise carry over into the next.
        platform::quitRequested = false;
        if (platform::logFile != nullptr) fclose(platform::logFile);
        platform::logFile = nullptr;
        FoldersTest::TearDown();
    }

    std::string logText() const { return readFile(root() + "/halvorn.log"); }

    // The colour drawn at a logical position.
    SDL_Color pixelAt(int x, int y) const {
        int windowX = 0, windowY = 0;
        // The half aims at the middle of the logical pixel. At a scale of 2, x = 10 covers window
        // pixels 20 and 21, and 10.5 lands on 21, not on an edge.
        SDL_RenderLogicalToWindow(renderer, x + 0.5f, y + 0.5f, &windowX, &windowY);
        const SDL_Rect rect{windowX, windowY, 1, 1};
        uint32_t pixel = 0;
        SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        // ARGB8888 holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight; the
        // casts cut off the rest. Alpha is reported as 255 whatever was read.
        return SDL_Color{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                         static_cast<uint8_t>(pixel), 255};
    }

    void clear(uint8_t r, uint8_t g, uint8_t b) const {
        SDL_SetRenderDrawColor(renderer, r, g, b, 255);
        SDL_RenderClear(renderer);
    }

    static SDL_Event keyDown(SDL_Keycode code, uint16_t mods = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = code;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        event.key.keysym.mod = mods;
        return event;
    }

    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        // Motion and button data share a union, so only the member that fits the type is filled.
        // Every other type is taken as a left button event.
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        return event;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Channels within a small rounding distance of each other.
inline ::testing::AssertionResult colourNear(SDL_Color actual, int r, int g, int b) {
    // The channels widen to int, so the differences can go negative and both directions need a
    // check: 3 apart passes, 4 fails.
    const auto near = [](int a, int e) { return a - e <= 3 && e - a <= 3; };
    if (near(actual.r, r) && near(actual.g, g) && near(actual.b, b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
           << "), expected (" << r << ", " << g << ", " << b << ")";
}

}  // namespace qxtest
