#pragma once
// The console's 64-bit button mask, read once per frame from the keyboard and the pads.
#include <cstdint>

union SDL_Event;

namespace platform {

// Console button bits.
inline constexpr uint64_t kButtonA = 0x1;
inline constexpr uint64_t kButtonB = 0x2;
inline constexpr uint64_t kButtonX = 0x4;
inline constexpr uint64_t kButtonY = 0x8;
inline constexpr uint64_t kButtonLeftStickPress = 0x10;
inline constexpr uint64_t kButtonRightStickPress = 0x20;
inline constexpr uint64_t kButtonL = 0x40;
inline constexpr uint64_t kButtonR = 0x80;
inline constexpr uint64_t kButtonZL = 0x100;
inline constexpr uint64_t kButtonZR = 0x200;
inline constexpr uint64_t kButtonPlus = 0x400;
inline constexpr uint64_t kButtonMinus = 0x800;
inline constexpr uint64_t kButtonLeft = 0x1000;
inline constexpr uint64_t kButtonUp = 0x2000;
inline constexpr uint64_t kButtonRight = 0x4000;
inline constexpr uint64_t kButtonDown = 0x8000;
inline constexpr uint64_t kStickLeft = 0x10000;
inline constexpr uint64_t kStickUp = 0x20000;
inline constexpr uint64_t kStickRight = 0x40000;
inline constexpr uint64_t kStickDown = 0x80000;

// Stick and trigger values must pass this strictly to count.
inline constexpr int kAxisThreshold = 16000;

struct ButtonState {
    uint64_t held = 0;      // buttons down at the last readButtons
    uint64_t previous = 0;  // the reading before that
};

// One game controller's inputs at a moment (SDL game-controller buttons and axes).
struct PadReading {
    bool buttons[21] = {};  // indexed by SDL_GameControllerButton
    int16_t leftX = 0, leftY = 0;
    int16_t triggerLeft = 0, triggerRight = 0;
};

// Also forgets the key and button events noted for the next reading.
void buttonStateInit(ButtonState& state);
// Notes a key or pad button going down or up (SDL_KEYDOWN, SDL_KEYUP, SDL_CONTROLLERBUTTONDOWN,
// SDL_CONTROLLERBUTTONUP; other events are ignored) for the next reading.
void noteButtonEvent(const SDL_Event& event);
// previous := held, then held := keyboard and every open controller OR-ed together. A button
// pressed since the last reading is held in this one, even when it is up again; one released
// and pressed again since then is not in previous, so that it reads as a new press.
void readButtons(ButtonState& state);

// The mask of a keyboard state array indexed by SDL scancode (as SDL_GetKeyboardState gives);
// Return and the keypad's Enter count as A only while neither Alt key is held, and not while
// the Enter of an Alt chord (the full-screen toggle) noted by noteButtonEvent is down (its
// key-up not noted yet).
uint64_t maskFromKeys(const uint8_t* keys, int keyCount);
// The mask of one controller.
uint64_t maskFromPad(const PadReading& pad);

}  // namespace platform
