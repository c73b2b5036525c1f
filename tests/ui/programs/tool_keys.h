#pragma once
// Four keys for the library tools' actions that the settings rows start, for the test builds
// of the program: F5 "Fix file names", F6 "Undo last rename", F7 "Library check", F8 "Back up
// saves now". Called once a frame from the frame hook; a key acts when it goes down. And a stop
// or a hold of the renames at a chosen change, where a test kills the program or holds them.
#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_shims.h"
#include "platform/log.h"
#include "tools/name_fixer.h"
#include "ui/session/app.h"

namespace testbuild {

// A gate the test opens: the program waits here until the test makes the file.
inline void waitUntilFileExists(const std::string& file) {
    platform::FileStat status;
    while (platform::statPath(file.c_str(), &status) != 0) SDL_Delay(10);
}

// With QX_TEST_RENAME_STOP_AT set to k, the renames stop for good before their k-th change on
// disk (counted from 0), once the file QX_TEST_RENAME_STOPPED names is written and the log says
// "test build: renames stopped" (which ends a key's wait for its fence): the test kills the
// program there. With QX_TEST_RENAME_HOLD_AT set to k, they wait before their k-th change (a
// gated move): the log says "test build: renames held", and they go on once the file
// QX_TEST_RENAME_RELEASE names exists. Each counts the changes of the whole run of the program.
inline void stopRenamesWhereAsked() {
    const char* stopAt = std::getenv("QX_TEST_RENAME_STOP_AT");
    const char* holdAt = std::getenv("QX_TEST_RENAME_HOLD_AT");
    if (stopAt == nullptr && holdAt == nullptr) return;
    const int stop = stopAt != nullptr ? std::atoi(stopAt) : -1;
    const int hold = holdAt != nullptr ? std::atoi(holdAt) : -1;
    const char* stopped = std::getenv("QX_TEST_RENAME_STOPPED");
    const std::string flag = stopped != nullptr ? stopped : "";
    const char* release = std::getenv("QX_TEST_RENAME_RELEASE");
    const std::string gate = release != nullptr ? release : "";
    tools::setRenameStepHookForTest([stop, hold, flag, gate, steps = 0]() mutable {
        const int step = steps++;
        if (step == hold) {
            platform::logLine("test build: renames held");
            waitUntilFileExists(gate);
        }
        if (step != stop) return;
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
