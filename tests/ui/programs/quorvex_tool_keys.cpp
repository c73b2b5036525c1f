// The program as main builds it, with four keys for the library tools' actions that the
// settings rows start (tool_keys.h). End-to-end tests press them as real keys. With
// QX_TEST_RENAME_STOP_AT set to k, the renames stop for good before their k-th change on disk
// (counted from 0), once the file QX_TEST_RENAME_STOPPED names is written: the test kills the
// program there.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/program_entry.h"
#include "tests/ui/programs/tool_keys.h"
#include "tools/name_fixer.h"
#include "ui/session/app.h"
#include "ui/session/frame_loop.h"
#include "ui/session/session_calls.h"

int main(int argc, char** argv) {
    if (const char* stopAt = std::getenv("QX_TEST_RENAME_STOP_AT")) {
        const int at = std::atoi(stopAt);
        const char* stopped = std::getenv("QX_TEST_RENAME_STOPPED");
        const std::string flag = stopped != nullptr ? stopped : "";
        tools::setRenameStepHookForTest([at, flag, steps = 0]() mutable {
            if (steps++ != at) return;
            if (FILE* file = std::fopen(flag.c_str(), "w")) std::fclose(file);
            for (;;) SDL_Delay(1000);
        });
    }
    ui::setFrameHookForTest(testbuild::pressToolKeys);
    return platform::programEntry(argc, argv, ui::sessionCalls());
}
