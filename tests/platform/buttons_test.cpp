/*
 * Checks how keys, controller buttons, sticks and triggers become one button mask, and how that
 * mask moves through a ButtonState from frame to frame. maskFromKeys() and maskFromPad() work on
 * state passed in, so most cases need no device. noteButtonEvent() takes single key events, whose
 * effect shows in the next readButtons() and, for an Enter pressed with Alt, in maskFromKeys() as
 * well. That memory lies outside ButtonState and is shared by the tests, so a key pressed in one
 * round has to be released in it.
 */
#include "platform/buttons.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

TEST(ButtonMask, EachKeySetsItsButton) {
    struct Case {
        SDL_Scancode key;
        uint64_t mask;
    };
    // Several keys may share a bit, as Return, Space and the keypad's Enter do with 0x1. The keys
    // with mask 0 must stay without a button; Alt is among them although it changes what Enter
    // does.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 0x1},  {SDL_SCANCODE_SPACE, 0x1},     {SDL_SCANCODE_KP_ENTER, 0x1},
        {SDL_SCANCODE_ESCAPE, 0x2},  {SDL_SCANCODE_BACKSPACE, 0x2}, {SDL_SCANCODE_X, 0x4},
        {SDL_SCANCODE_Y, 0x8},       {SDL_SCANCODE_Q, 0x40},        {SDL_SCANCODE_PAGEUP, 0x40},
        {SDL_SCANCODE_E, 0x80},      {SDL_SCANCODE_PAGEDOWN, 0x80}, {SDL_SCANCODE_F, 0x200},
        {SDL_SCANCODE_SLASH, 0x200}, {SDL_SCANCODE_EQUALS, 0x400},  {SDL_SCANCODE_KP_PLUS, 0x400},
        {SDL_SCANCODE_F10, 0x400},   {SDL_SCANCODE_TAB, 0x800},     {SDL_SCANCODE_LEFT, 0x1000},
        {SDL_SCANCODE_UP, 0x2000},   {SDL_SCANCODE_RIGHT, 0x4000},  {SDL_SCANCODE_DOWN, 0x8000},
        {SDL_SCANCODE_Z, 0},         {SDL_SCANCODE_W, 0},           {SDL_SCANCODE_LALT, 0},
        {SDL_SCANCODE_F11, 0},       {SDL_SCANCODE_KP_MINUS, 0},
    };
    for (const Case& c : cases) {
        // One entry for each scancode, nonzero while the key is down, as in the array that
        // SDL_GetKeyboardState() returns.
        std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
        keys[c.key] = 1;
        EXPECT_EQ(maskFromKeys(keys.data(), SDL_NUM_SCANCODES), c.mask)
            << SDL_GetScancodeName(c.key);
    }
}

TEST(ButtonMask, KeysCombineAndAShortStateArrayReadsNoFurther) {
    std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
    keys[SDL_SCANCODE_RETURN] = 1;
    keys[SDL_SCANCODE_ESCAPE] = 1;
    keys[SDL_SCANCODE_DOWN] = 1;
    EXPECT_EQ(maskFromKeys(keys.data(), SDL_NUM_SCANCODES), 0x1u | 0x2u | 0x8000u);
    // Return is scancode 40: an array of 40 entries ends before it.
    EXPECT_EQ(maskFromKeys(keys.data(), SDL_SCANCODE_RETURN), 0u);
    // A null array is allowed as long as the count is 0.
    EXPECT_EQ(maskFromKeys(nullptr, 0), 0u);
}

// Either Enter key with Alt toggles full screen and is not A.
TEST(ButtonMask, EnterWithAltTogglesFullScreenAndIsNotA) {
    for (const SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        for (const SDL_Scancode alt : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}) {
            SCOPED_TRACE(std::string(SDL_GetScancodeName(alt)) + "+" + SDL_GetScancodeName(enter));
            std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
            keys[alt] = 1;
            keys[enter] = 1;
            EXPECT_EQ(maskFromKeys(keys.data(), SDL_NUM_SCANCODES), 0u);
            // Space is still A.
            keys[SDL_SCANCODE_SPACE] = 1;
            EXPECT_EQ(maskFromKeys(keys.data(), SDL_NUM_SCANCODES), 0x1u);
        }
    }
}

// Builds a key event by hand, to be passed straight to noteButtonEvent() without SDL's queue. The
// modifiers are those in force at the event, and a nonzero repeat marks a key-down that comes from
// holding the key.
SDL_Event keyEvent(uint32_t type, SDL_Scancode key, uint16_t mods, uint8_t repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = mods;
    event.key.repeat = repeat;
    return event;
}

// The Enter of an Alt chord (Return or the keypad's) is no A from its key-down to its key-up,
// in its events and in the keyboard state, even once Alt is up (released first, or a repeat
// without Alt's mark); the next press of it alone is A again.
TEST(ButtonMask, TheEnterOfAnAltChordIsNoAUntilItComesUp) {
    for (const SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        std::vector<uint8_t> enterOnly(SDL_NUM_SCANCODES, 0);
        enterOnly[enter] = 1;
        for (const bool altUpFirst : {true, false}) {
            SCOPED_TRACE(std::string(SDL_GetScancodeName(enter)) +
                         (altUpFirst ? ", Alt up first" : ", Enter up first"));
            ButtonState state;
            buttonStateInit(state);
            noteButtonEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT));
            noteButtonEvent(keyEvent(SDL_KEYDOWN, enter, KMOD_LALT));
            readButtons(state);
            EXPECT_EQ(state.held & kButtonA, 0u);
            if (altUpFirst) {
                noteButtonEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE));
                // By itself this event looks like a plain Enter. Only the remembered chord keeps
                // it from counting as A.
                noteButtonEvent(keyEvent(SDL_KEYDOWN, enter, KMOD_NONE, 1));
                readButtons(state);
                EXPECT_EQ(state.held & kButtonA, 0u);
                // The array shows Enter down and no Alt, so here too the answer rests on the
                // remembered chord.
                EXPECT_EQ(maskFromKeys(enterOnly.data(), SDL_NUM_SCANCODES), 0u);
                noteButtonEvent(keyEvent(SDL_KEYUP, enter, KMOD_NONE));
            } else {
                noteButtonEvent(keyEvent(SDL_KEYUP, enter, KMOD_LALT));
                noteButtonEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE));
            }
            readButtons(state);
            EXPECT_EQ(state.held & kButtonA, 0u);
            // The same array as before now gives A, because the key-up has ended the chord.
            EXPECT_EQ(maskFromKeys(enterOnly.data(), SDL_NUM_SCANCODES), kButtonA);
            // Down and up both come before the next read, and the press must still show in held
            // for that one frame.
            noteButtonEvent(keyEvent(SDL_KEYDOWN, enter, KMOD_NONE));
            noteButtonEvent(keyEvent(SDL_KEYUP, enter, KMOD_NONE));
            readButtons(state);
            EXPECT_EQ(state.held & kButtonA, kButtonA);
        }
    }
}

TEST(ButtonMask, EachPadButtonSetsItsButton) {
    struct Case {
        SDL_GameControllerButton button;
        uint64_t mask;
    };
    // The bits 0x100 and 0x200 are missing here because they belong to the triggers, which SDL
    // reports as axes. The guide button and the extra one set nothing.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 0x1},
        {SDL_CONTROLLER_BUTTON_B, 0x2},
        {SDL_CONTROLLER_BUTTON_X, 0x4},
        {SDL_CONTROLLER_BUTTON_Y, 0x8},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x10},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x20},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x40},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x80},
        {SDL_CONTROLLER_BUTTON_START, 0x400},
        {SDL_CONTROLLER_BUTTON_BACK, 0x800},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x1000},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x2000},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x4000},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x8000},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
        {SDL_CONTROLLER_BUTTON_MISC1, 0},
    };
    for (const Case& c : cases) {
        // A new reading for each case, so that bits of an earlier button can't add to the mask.
        PadReading pad;
        pad.buttons[c.button] = true;
        EXPECT_EQ(maskFromPad(pad), c.mask) << SDL_GameControllerGetStringForButton(c.button);
    }
}

TEST(ButtonMask, SticksAndTriggersCountOnlyBeyondSixteenThousand) {
    struct Case {
        int16_t leftX, leftY, triggerLeft, triggerRight;
        uint64_t mask;
    };
    // The limit itself doesn't count: 16000 gives nothing and 16001 sets the bit. A stick counts
    // in both directions, with negative y as up, while a trigger counts only on the positive side,
    // so -32768 gives nothing. The last row adds up to 0x90300: left, down and both triggers.
    const Case cases[] = {
        {-16000, 0, 0, 0, 0},
        {-16001, 0, 0, 0, 0x10000},
        {16000, 0, 0, 0, 0},
        {16001, 0, 0, 0, 0x40000},
        {0, -16000, 0, 0, 0},
        {0, -16001, 0, 0, 0x20000},
        {0, 16000, 0, 0, 0},
        {0, 16001, 0, 0, 0x80000},
        {0, 0, 16000, 16000, 0},
        {0, 0, 16001, 0, 0x100},
        {0, 0, 0, 16001, 0x200},
        {0, 0, -32768, -32768, 0},
        {-32768, 32767, 32767, 32767, 0x10000 | 0x80000 | 0x100 | 0x200},
    };
    for (const Case& c : cases) {
        PadReading pad;
        pad.leftX = c.leftX;
        pad.leftY = c.leftY;
        pad.triggerLeft = c.triggerLeft;
        pad.triggerRight = c.triggerRight;
        EXPECT_EQ(maskFromPad(pad), c.mask)
            << c.leftX << " " << c.leftY << " " << c.triggerLeft << " " << c.triggerRight;
    }
}

TEST(ButtonMask, ReadingMovesHeldToPrevious) {
    ButtonState state;
    // Both fields start out nonzero, so that buttonStateInit() is seen to clear them.
    state.held = 0x5;
    state.previous = 0x80;
    buttonStateInit(state);
    EXPECT_EQ(state.held, 0u);
    EXPECT_EQ(state.previous, 0u);
    state.held = 0x21;
    readButtons(state);  // nothing is down: no SDL keyboard input and no controller
    // Previous takes over what held was before the read, which lets a caller tell a new press from
    // a button that stays down.
    EXPECT_EQ(state.previous, 0x21u);
    EXPECT_EQ(state.held, 0u);
}

}  // namespace
