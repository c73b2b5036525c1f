// The program as main builds it, with four keys for the library tools' actions that the
// settings rows start (tool_keys.h). End-to-end tests press them as real keys, and stop the
// renames at a chosen change to kill the program there (QX_TEST_RENAME_STOP_AT).
#include "platform/program_entry.h"
#include "tests/ui/programs/tool_keys.h"
#include "ui/session/app.h"
#include "ui/session/frame_loop.h"
#include "ui/session/session_calls.h"

int main(int argc, char** argv) {
    testbuild::stopRenamesWhereAsked();
    ui::setFrameHookForTest(testbuild::pressToolKeys);
    return platform::programEntry(argc, argv, ui::sessionCalls());
}
