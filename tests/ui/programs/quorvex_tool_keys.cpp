// The program as main builds it, with four keys for the library tools' actions that the
// settings rows start: F5 "Fix file names", F6 "Undo last rename", F7 "Library check", F8
// "Back up saves now". End-to-end tests press them as real keys.
#include <SDL.h>

#include <array>

#include "platform/program_entry.h"
#include "ui/session/app.h"
#include "ui/session/frame_loop.h"
#include "ui/session/session_calls.h"

int main(int argc, char** argv) {
    ui::setFrameHookForTest([](ui::App& app) {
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
    });
    return platform::programEntry(argc, argv, ui::sessionCalls());
}
