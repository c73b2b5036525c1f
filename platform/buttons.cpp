#include "platform/buttons.h"

#include <SDL.h>

#include "platform/controllers.h"

namespace platform {

namespace {

struct KeyBit {
    SDL_Scancode key;
    uint64_t mask;
};

// Physical key positions, so the layout of the user's keyboard does not move the buttons.
constexpr KeyBit kKeyMap[] = {
    {SDL_SCANCODE_RETURN, kButtonA},     {SDL_SCANCODE_SPACE, kButtonA},
    {SDL_SCANCODE_KP_ENTER, kButtonA},   {SDL_SCANCODE_ESCAPE, kButtonB},
    {SDL_SCANCODE_BACKSPACE, kButtonB},  {SDL_SCANCODE_X, kButtonX},
    {SDL_SCANCODE_Y, kButtonY},          {SDL_SCANCODE_Q, kButtonL},
    {SDL_SCANCODE_PAGEUP, kButtonL},     {SDL_SCANCODE_E, kButtonR},
    {SDL_SCANCODE_PAGEDOWN, kButtonR},   {SDL_SCANCODE_F, kButtonZR},
    {SDL_SCANCODE_SLASH, kButtonZR},     {SDL_SCANCODE_EQUALS, kButtonPlus},
    {SDL_SCANCODE_KP_PLUS, kButtonPlus}, {SDL_SCANCODE_F10, kButtonPlus},
    {SDL_SCANCODE_TAB, kButtonMinus},    {SDL_SCANCODE_LEFT, kButtonLeft},
    {SDL_SCANCODE_UP, kButtonUp},        {SDL_SCANCODE_RIGHT, kButtonRight},
    {SDL_SCANCODE_DOWN, kButtonDown},
};

struct PadBit {
    SDL_GameControllerButton button;
    uint64_t mask;
};

constexpr PadBit kPadMap[] = {
    {SDL_CONTROLLER_BUTTON_A, kButtonA},
    {SDL_CONTROLLER_BUTTON_B, kButtonB},
    {SDL_CONTROLLER_BUTTON_X, kButtonX},
    {SDL_CONTROLLER_BUTTON_Y, kButtonY},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonL},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonR},
    {SDL_CONTROLLER_BUTTON_START, kButtonPlus},
    {SDL_CONTROLLER_BUTTON_BACK, kButtonMinus},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonRight},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kButtonLeftStickPress},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kButtonRightStickPress},
};

static_assert(SDL_CONTROLLER_BUTTON_MAX <= 21, "PadReading::buttons holds every button");

// What the keys and pad buttons did since the last reading, from their events: a press that
// begins and ends between two readings (a quick tap during a slow frame) still counts, and so
// does a release and a new press between them (a quick second tap).
struct ButtonEvents {
    uint64_t pressed = 0;
    uint64_t released = 0;
    uint64_t pressedAgain = 0;  // down again after going up
};
ButtonEvents sinceReading;
// The Enter keys, which are A alone and, with Alt, the full-screen toggle (Alt+Return).
constexpr SDL_Scancode kEnterKeys[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
constexpr int kEnterKeyCount = 2;
// Each Enter key that went down with Alt held and hasn't come up since: until it does, it is no
// A, whether Alt is released first or not. Indexed like kEnterKeys.
bool enterInChord[kEnterKeyCount] = {};

// The key's place in kEnterKeys; -1 for any other key.
int enterKeyIndex(SDL_Scancode key) {
    for (int i = 0; i < kEnterKeyCount; ++i) {
        if (kEnterKeys[i] == key) return i;
    }
    return -1;
}

uint64_t buttonOf(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        for (const KeyBit& entry : kKeyMap) {
            if (entry.key == event.key.keysym.scancode) return entry.mask;
        }
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
        for (const PadBit& entry : kPadMap) {
            if (entry.button == event.cbutton.button) return entry.mask;
        }
    }
    return 0;
}

PadReading readPad(SDL_GameController* controller) {
    PadReading pad;
    for (const PadBit& entry : kPadMap) {
        pad.buttons[entry.button] = SDL_GameControllerGetButton(controller, entry.button) != 0;
    }
    pad.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.leftY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    pad.triggerLeft = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.triggerRight = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return pad;
}

}  // namespace

void buttonStateInit(ButtonState& state) {
    state.held = 0;
    state.previous = 0;
    sinceReading = {};
    for (bool& inChord : enterInChord) inChord = false;
}

void noteButtonEvent(const SDL_Event& event) {
    const uint64_t button = buttonOf(event);
    if (button == 0) return;
    const bool isKey = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    const int enter = isKey ? enterKeyIndex(event.key.keysym.scancode) : -1;
    if (enter >= 0 && event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
        (event.key.keysym.mod & KMOD_ALT) != 0) {
        enterInChord[enter] = true;
    }
    // The chord's Enter, its repeats and its key-up never reach the buttons.
    if (enter >= 0 && enterInChord[enter]) {
        if (event.type == SDL_KEYUP) enterInChord[enter] = false;
        return;
    }
    if (event.type == SDL_KEYUP || event.type == SDL_CONTROLLERBUTTONUP) {
        sinceReading.released |= button;
        return;
    }
    // A held key's repeats are no new press.
    if (event.type == SDL_KEYDOWN && event.key.repeat != 0) return;
    sinceReading.pressed |= button;
    sinceReading.pressedAgain |= button & sinceReading.released;
}

uint64_t maskFromKeys(const uint8_t* keys, int keyCount) {
    uint64_t mask = 0;
    if (keys == nullptr) return 0;
    const auto down = [&](SDL_Scancode key) { return key < keyCount && keys[key] != 0; };
    // Alt with either Enter key toggles full screen: while Alt is held, or while the Enter of
    // that chord is still down after Alt came up, that Enter is not A.
    const bool alt = down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT);
    for (const KeyBit& entry : kKeyMap) {
        const int enter = enterKeyIndex(entry.key);
        if (enter >= 0 && (alt || enterInChord[enter])) continue;
        if (down(entry.key)) mask |= entry.mask;
    }
    return mask;
}

uint64_t maskFromPad(const PadReading& pad) {
    uint64_t mask = 0;
    for (const PadBit& entry : kPadMap) {
        if (pad.buttons[entry.button]) mask |= entry.mask;
    }
    if (pad.leftX < -kAxisThreshold) {
        mask |= kStickLeft;
    } else if (pad.leftX > kAxisThreshold) {
        mask |= kStickRight;
    }
    if (pad.leftY < -kAxisThreshold) {
        mask |= kStickUp;
    } else if (pad.leftY > kAxisThreshold) {
        mask |= kStickDown;
    }
    if (pad.triggerLeft > kAxisThreshold) mask |= kButtonZL;
    if (pad.triggerRight > kAxisThreshold) mask |= kButtonZR;
    return mask;
}

void readButtons(ButtonState& state) {
    // Released and pressed again since the last reading: a new press even if it was held then.
    state.previous = state.held & ~sinceReading.pressedAgain;
    int keyCount = 0;
    const uint8_t* keys = SDL_GetKeyboardState(&keyCount);
    uint64_t mask = maskFromKeys(keys, keyCount);
    for (SDL_GameController* controller : controllerSlots) {
        if (controller != nullptr) mask |= maskFromPad(readPad(controller));
    }
    state.held = mask | sinceReading.pressed;
    sinceReading = {};
}

}  // namespace platform
