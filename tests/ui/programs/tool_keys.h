#pragma once
// Four keys for the library tools' actions that the settings rows start, for the test builds
// of the program: F5 "Fix file names", F6 "Undo last rename", F7 "Library check", F8 "Back up
// saves now". Called once a frame from the frame hook; a key acts when it goes down.
#include <SDL.h>

#include <array>

#include "ui/session/app.h"

namespace testbuild {

inline void pressToolKeys(ui::App& app) {
    static std::array<bool, 4> wasDown{};
    const SDL_Scancode keys[] = {SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7,
                                 SDL_SCANCODE_F8};
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (size_t i = 0; i < wasDown.size(); ++i) {
        const bool down = state[keys[i]] != 0;
        if (down && !wasDown[i]) {
            if (i == 0) app.fixFileNames();
            if (i == 1) app.undoLastRename();
            if (i == 2) app.openLibraryCheck();
            if (i == 3) app.backUpNow();
        }
        wasDown[i] = down;
    }
}

}  // namespace testbuild
