#pragma once
// Four keys for the library tools' actions that the settings rows start, for the test builds
// of the program: F5 "Fix file names", F6 "Undo last rename", F7 "Library check", F8 "Back up
// saves now". Called once a frame from the frame hook; a key acts when it goes down. And a stop
// of the renames at a chosen change, where a test kills the program.
#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "tools/name_fixer.h"
#include "ui/session/app.h"

namespace testbuild {

// With QX_TEST_RENAME_STOP_AT set to k, the renames stop for good before their k-th change on
// disk (counted from 0), once the file QX_TEST_RENAME_STOPPED names is written and the log says
// "test build: renames stopped" (which ends a key's wait for its fence): the test kills the
// program there.
inline void stopRenamesWhereAsked() {
    const char* stopAt = std::getenv("QX_TEST_RENAME_STOP_AT");
    if (stopAt == nullptr) return;
    const int at = std::atoi(stopAt);
    const char* stopped = std::getenv("QX_TEST_RENAME_STOPPED");
    const std::string flag = stopped != nullptr ? stopped : "";
    tools::setRenameStepHookForTest([at, flag, steps = 0]() mutable {
        if (steps++ != at) return;
        if (FILE* file = std::fopen(flag.c_str(), "w")) std::fclose(file);
        platform::logLine("test build: renames stopped");
        for (;;) SDL_Delay(1000);
    });
}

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
