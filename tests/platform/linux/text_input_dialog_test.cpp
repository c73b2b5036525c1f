/*
 * Drives the SDL text input dialog with scripted events and checks the result, the answer text,
 * the pixels and the quit flag. A test gives show() a list of events per frame; a hook called for
 * each drawn frame first lets the test look at the picture, then pushes that frame's events while
 * textInputShow runs its own loop. The result is 0 when confirmed and 1 when cancelled or refused,
 * and only a confirmed dialog changes the answer. The config carries over between several show()
 * calls in one test. The last tests use the config without the window fixture.
 */
#include "platform/text_input_dialog.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/stages.h"
#include "platform/text_input_panel.h"
#include "platform/window.h"
#include "tests/platform/main_window_fixture.h"

namespace {

using platform::TextInputConfig;

SDL_Event textEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

// A repeat of 1 marks an auto-repeated press of a key that was already held. The scancode is
// looked up from the keycode, so the two agree under the current keyboard layout.
SDL_Event keyEvent(Uint32 type, SDL_Keycode code, uint8_t repeat = 0, uint16_t mods = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = code;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    event.key.keysym.mod = mods;
    return event;
}

SDL_Event down(SDL_Keycode code) {
    return keyEvent(SDL_KEYDOWN, code);
}
SDL_Event up(SDL_Keycode code) {
    return keyEvent(SDL_KEYUP, code);
}

// A left press in the middle of rect. No release follows it, so the tests that use it rely on the
// dialog's buttons acting on the press.
SDL_Event click(const SDL_Rect& rect) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = rect.x + rect.w / 2;
    event.button.y = rect.y + rect.h / 2;
    return event;
}

using Frames = std::vector<std::vector<SDL_Event>>;

class TextInputDialogTest : public qxtest::MainWindowTest {
protected:
    void SetUp() override {
        qxtest::MainWindowTest::SetUp();
        // Windowed at 1280 x 720, so logical pixels are output pixels.
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, 1280, 720);
        SDL_PumpEvents();
        // Drops the window events that the resize queued, so that the first dialog sees only what
        // the test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        platform::textInputCreate(config, 0);
    }

    void TearDown() override {
        // The hook refers to the parameters of show(), which are gone once it returns, so it must
        // not stay set.
        platform::textInputFrameHookForTest = nullptr;
        qxtest::MainWindowTest::TearDown();
    }

    // Shows the dialog and pushes frames[i] while frame i is drawn; `onFrame` may look at it.
    int show(const Frames& frames, size_t size = 128, std::function<void(int)> onFrame = nullptr) {
        // Stays -1 if the dialog never draws a frame, which tells a refused opening from a
        // cancelled dialog; both return 1.
        lastFrame = -1;
        platform::textInputFrameHookForTest = [&](int frame, SDL_Renderer*) {
            lastFrame = frame;
            if (onFrame) onFrame(frame);
            // Events pushed here take effect after this frame: a release pushed in frame 2 closes
            // the dialog with lastFrame still 2.
            if (frame < static_cast<int>(frames.size())) {
                for (SDL_Event event : frames[frame]) SDL_PushEvent(&event);
            } else if (frame > static_cast<int>(frames.size()) + 200) {
                // Two hundred frames past the script the dialog counts as stuck. The quit event
                // then ends it, so that a failure doesn't hang the whole run.
                ADD_FAILURE() << "the dialog did not close";
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        };
        answer.assign(size, '\0');
        std::strcpy(answer.data(), "keep");
        return platform::textInputShow(config, answer.data(), size);
    }

    std::string answerText() const { return std::string(answer.data()); }

    TextInputConfig config;
    std::vector<char> answer;
    int lastFrame = -1;
};

TEST_F(TextInputDialogTest, TypingAndBackspaceByCharacterAndReturnOnlyOnRelease) {
    const uint32_t framesBefore = platform::frameCount.load();
    // The first Backspace takes the whole four-byte emoji and the second the space, so "w"
    // completes the word; deleting by bytes would leave a broken character. Return goes down in
    // frame 1 and comes up in frame 4.
    const int result = show({{textEvent("h\xC3\xA9llo \xF0\x9F\x98\x80"), down(SDLK_BACKSPACE),
                              up(SDLK_BACKSPACE), down(SDLK_BACKSPACE), textEvent("w")},
                             {down(SDLK_RETURN)},
                             {},
                             {},
                             {up(SDLK_RETURN)}});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(answerText(), "h\xC3\xA9llow");
    // Still open, and presenting, until Return came up in frame 4.
    EXPECT_GE(lastFrame, 4);
    EXPECT_GT(platform::frameCount.load() - framesBefore, 4u);
    EXPECT_FALSE(platform::quitRequested);
}

TEST_F(TextInputDialogTest, TheInitialTextStartsSelected) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"typing replaces it", {textEvent("x")}, "x"},
        {"Backspace removes it", {down(SDLK_BACKSPACE)}, ""},
        {"Right keeps it", {down(SDLK_RIGHT), textEvent("d")}, "abcd"},
        {"Home, then insert in front", {down(SDLK_HOME), textEvent("0")}, "0abc"},
        {"nothing typed", {}, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::textInputSetInitial(config, "abc");
        std::vector<SDL_Event> frame = c.keys;
        frame.push_back(down(SDLK_RETURN));
        frame.push_back(up(SDLK_RETURN));
        EXPECT_EQ(show({frame}), 0);
        EXPECT_EQ(answerText(), c.expected);
    }
}

TEST_F(TextInputDialogTest, CancelAndCloseLeaveTheAnswerUntouched) {
    const platform::DialogLayout layout = platform::dialogLayout();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case {
        const char* name;
        Frames frames;
        bool quits;
    };
    // Two Tabs go from the edit line over OK to Cancel, so Return there gives 1. Closing the
    // window and Ctrl+Q cancel as well, but also set quitRequested, which the other ways must
    // leave alone.
    const Case cases[] = {
        {"Escape", {{textEvent("typed"), down(SDLK_ESCAPE)}, {}, {up(SDLK_ESCAPE)}}, false},
        {"Cancel button", {{textEvent("typed"), click(layout.cancel)}}, false},
        {"close box", {{textEvent("typed"), click(layout.closeBox)}}, false},
        {"Tab to Cancel, Return",
         {{textEvent("typed"), down(SDLK_TAB), down(SDLK_TAB), down(SDLK_RETURN), up(SDLK_RETURN)}},
         false},
        {"window closed", {{textEvent("typed"), quit}}, true},
        {"Ctrl+Q", {{textEvent("typed"), keyEvent(SDL_KEYDOWN, SDLK_q, 0, KMOD_LCTRL)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because a dialog asked to open with a quit pending returns 1
        // without drawing, and the remaining cases would stop testing their keys. After the last
        // case it is still true, which the check below the loop needs.
        platform::quitRequested = false;
        EXPECT_EQ(show(c.frames), 1);
        EXPECT_EQ(answerText(), "keep");
        EXPECT_EQ(platform::quitRequested, c.quits);
    }
    // With a quit requested the dialog does not open at all.
    EXPECT_EQ(show({}), 1);
    EXPECT_EQ(lastFrame, -1);
}

TEST_F(TextInputDialogTest, ConfirmedByOkEvenWhenEmpty) {
    const platform::DialogLayout layout = platform::dialogLayout();
    // Nothing was typed and the config has no initial text, yet OK still counts as an answer:
    // "keep" is replaced by an empty string.
    EXPECT_EQ(show({{click(layout.ok)}}), 0);
    EXPECT_EQ(answerText(), "");
    EXPECT_EQ(show({{textEvent("t"), down(SDLK_TAB), down(SDLK_RETURN), up(SDLK_RETURN)}}), 0)
        << "Return on the focused OK button";
    EXPECT_EQ(answerText(), "t");
}

SDL_Event padButton(Uint32 type, SDL_GameControllerButton button) {
    SDL_Event event{};
    event.type = type;
    event.cbutton.button = static_cast<Uint8>(button);
    event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

TEST_F(TextInputDialogTest, AControllerCancelsWithBAndConfirmsWithAOrStartOnRelease) {
    struct Case {
        SDL_GameControllerButton button;
        bool typed;
        int result;
        std::string answer;
    };
    // B gives 1 and leaves the answer; A and Start give 0 and hand over the text. The button goes
    // down in frame 0 and up in frame 2, so a lastFrame of 2 shows that the press alone closed
    // nothing.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_B, true, 1, "keep"},
        {SDL_CONTROLLER_BUTTON_A, true, 0, "typed"},
        {SDL_CONTROLLER_BUTTON_START, true, 0, "typed"},
        {SDL_CONTROLLER_BUTTON_A, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        std::vector<SDL_Event> first;
        if (c.typed) first.push_back(textEvent("typed"));
        // Other buttons do nothing; the answer comes once the button is up again.
        first.push_back(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_X));
        first.push_back(padButton(SDL_CONTROLLERBUTTONDOWN, c.button));
        EXPECT_EQ(show({first, {}, {padButton(SDL_CONTROLLERBUTTONUP, c.button)}}), c.result);
        EXPECT_EQ(answerText(), c.answer);
        EXPECT_EQ(lastFrame, 2);
        EXPECT_FALSE(platform::quitRequested);
    }
}

TEST_F(TextInputDialogTest, AHeldKeyThatOpenedTheDialogDoesNotCloseIt) {
    // The repeated presses are those of keys still held from before the dialog opened: neither
    // they nor their releases in frame 1 may close it. Only the fresh Return, down in frame 2 and
    // up in frame 3, does.
    const int result =
        show({{keyEvent(SDL_KEYDOWN, SDLK_RETURN, 1), keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 1)},
              {up(SDLK_RETURN), up(SDLK_ESCAPE), textEvent("z")},
              {down(SDLK_RETURN)},
              {up(SDLK_RETURN)}});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(answerText(), "z");
    EXPECT_EQ(lastFrame, 3);
}

TEST_F(TextInputDialogTest, TheLimitIsAThirdOfTheBufferInCharacters) {
    struct Case {
        const char* name;
        std::string character;
        int typed;
        size_t size;
        // The limit is size / 3 rounded down: 128 gives 42, 512 gives 170 and 1 gives 0. An emoji
        // counts as two, so 42 holds 21 of them. Three bytes for each counted unit keep the result
        // inside the buffer: 42 three-byte characters take 126 bytes, plus the terminating zero.
        int kept;
    };
    const Case cases[] = {
        {"ASCII, 128 bytes", "a", 50, 128, 42},
        {"three-byte characters, 128 bytes", "\xE2\x82\xAC", 50, 128, 42},
        {"emoji count two each, 128 bytes", "\xF0\x9F\x98\x80", 30, 128, 21},
        {"two-byte characters, 512 bytes", "\xC3\xA9", 200, 512, 170},
        {"a buffer of one byte", "a", 3, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SDL_Event> frame;
        // One event per character, so the limit is met in the middle of the typing and not by a
        // single long text.
        for (int i = 0; i < c.typed; ++i) frame.push_back(textEvent(c.character.c_str()));
        frame.push_back(down(SDLK_RETURN));
        frame.push_back(up(SDLK_RETURN));
        EXPECT_EQ(show({frame}, c.size), 0);
        std::string expected;
        for (int i = 0; i < c.kept; ++i) expected += c.character;
        EXPECT_EQ(answerText(), expected);
        EXPECT_LT(answerText().size(), c.size);
    }
}

TEST_F(TextInputDialogTest, APasswordIsMaskedOnScreenAndReturnedPlain) {
    const platform::DialogLayout layout = platform::dialogLayout();
    const SDL_Rect edit = layout.edit;
    // The edit line's pixels without the caret's column (it blinks by the clock).
    const auto editPixels = [&] {
        std::vector<uint32_t> pixels(static_cast<size_t>(edit.w * edit.h));
        SDL_RenderReadPixels(renderer, &edit, SDL_PIXELFORMAT_ARGB8888, pixels.data(), edit.w * 4);
        for (int y = 0; y < edit.h; ++y) {
            for (int x = 0; x < 10; ++x) pixels[static_cast<size_t>(y * edit.w + x)] = 0;
        }
        return pixels;
    };
    const auto typeAndLook = [&](const char* text, std::vector<uint32_t>& seen) {
        // Text and Home go in during frame 0 and are on the screen by frame 2, where the pixels
        // are read just before Return is pushed. Home puts the caret at the left edge, inside the
        // ten columns that editPixels blanks.
        return show({{textEvent(text), down(SDLK_HOME)}, {}, {down(SDLK_RETURN), up(SDLK_RETURN)}},
                    128, [&](int frame) {
                        if (frame == 2) seen = editPixels();
                    });
    };

    std::vector<uint32_t> empty, thin, wide, plainThin, plainWide;
    show({{}, {down(SDLK_RETURN), up(SDLK_RETURN)}}, 128, [&](int frame) {
        if (frame == 1) empty = editPixels();
    });
    platform::textInputSetPassword(config);
    EXPECT_EQ(typeAndLook("iiii", thin), 0);
    EXPECT_EQ(answerText(), "iiii");
    EXPECT_EQ(typeAndLook("WWWW", wide), 0);
    EXPECT_EQ(answerText(), "WWWW");
    EXPECT_EQ(thin, wide) << "the same number of characters looks the same";
    EXPECT_NE(thin, empty) << "the mask characters are drawn";

    // Shows that the comparison above is able to fail: unmasked, the narrow i and the wide W must
    // give different pixels.
    platform::textInputSetPlain(config);
    EXPECT_EQ(typeAndLook("iiii", plainThin), 0);
    EXPECT_EQ(typeAndLook("WWWW", plainWide), 0);
    EXPECT_NE(plainThin, plainWide);
}

TEST_F(TextInputDialogTest, AJapaneseTitleShowsItsGlyphsNotTheMissingGlyphBoxes) {
    const SDL_Rect title = platform::dialogLayout().title;
    const auto titlePixels = [&](const char* header) {
        std::vector<uint32_t> pixels(static_cast<size_t>(title.w * title.h));
        platform::textInputSetHeader(config, header);
        show({{}, {down(SDLK_ESCAPE), up(SDLK_ESCAPE)}}, 128, [&](int frame) {
            if (frame == 1) {
                SDL_RenderReadPixels(SDL_GetRenderer(window), &title, SDL_PIXELFORMAT_ARGB8888,
                                     pixels.data(), title.w * 4);
            }
        });
        return pixels;
    };
    // Four characters of U+10FFFD, which no font has, against four of Japanese.
    const std::vector<uint32_t> boxes =
        titlePixels("Note for \xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD");
    const std::vector<uint32_t> japanese =
        titlePixels("Note for \xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3");
    // Without Japanese glyphs both titles would draw the same missing-glyph boxes, and the pixels
    // would be equal.
    EXPECT_NE(japanese, boxes);
}

TEST_F(TextInputDialogTest, ThePanelIsDrawnOverADimmedScreen) {
    // The grey has to be known to check the dimming: 200 * (255 - 150) / 255 gives about 82.
    clear(200, 200, 200);
    SDL_RenderPresent(renderer);
    const platform::DialogLayout layout = platform::dialogLayout();
    SDL_Color behind{}, panel{}, title{};
    show({{}, {down(SDLK_ESCAPE), up(SDLK_ESCAPE)}}, 128, [&](int frame) {
        if (frame == 1) {
            behind = pixelAt(100, 100);
            panel = pixelAt(layout.panel.x + 10, layout.ok.y + 10);
            title = pixelAt(layout.closeBox.x - 4, layout.title.y + 2);
        }
    });
    // 200 under black at 150 / 255.
    EXPECT_TRUE(qxtest::colourNear(behind, 82, 82, 82));
    EXPECT_TRUE(qxtest::colourNear(panel, 36, 28, 66));
    EXPECT_TRUE(qxtest::colourNear(title, 22, 15, 44));
}

TEST(TextInputConfigTest, TextsAreCutToTheirFields) {
    TextInputConfig config;
    // Filled with non-zero bytes, so the checks show that textInputCreate clears the fields and
    // not that they happened to be zero. This needs the config to stay a plain struct.
    std::memset(&config, 'x', sizeof config);
    EXPECT_EQ(platform::textInputCreate(config, 7), 0);
    EXPECT_EQ(config.password, 0u);
    EXPECT_STREQ(config.header, "");
    EXPECT_STREQ(config.initial, "");
    const std::string longText(600, 'h');
    platform::textInputSetHeader(config, longText.c_str());
    platform::textInputSetGuide(config, longText.c_str());
    platform::textInputSetInitial(config, longText.c_str());
    // The 600 characters are cut to leave room for the terminating zero: 159 + 1 = 160 bytes and
    // 511 + 1 = 512.
    EXPECT_EQ(std::strlen(config.header), 159u);
    EXPECT_EQ(std::strlen(config.guide), 159u);
    EXPECT_EQ(std::strlen(config.initial), 511u);
    // A null header counts as an empty one and replaces the long text set before.
    platform::textInputSetHeader(config, nullptr);
    EXPECT_STREQ(config.header, "");
    platform::textInputSetPassword(config);
    EXPECT_EQ(config.password, 1u);
    platform::textInputSetPlain(config);
    EXPECT_EQ(config.password, 0u);
}

TEST(TextInputConfigTest, WithoutAWindowTheAnswerIsNo) {
    TextInputConfig config;
    platform::textInputCreate(config, 0);
    char answer[16] = "keep";
    EXPECT_EQ(platform::textInputShow(config, answer, sizeof answer), 1);
    EXPECT_STREQ(answer, "keep");
}

}  // namespace
