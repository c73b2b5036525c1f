/*
 * Starts the program by handing the UI's session calls to programEntry.
 */
#include "platform/program_entry.h"
#include "ui/session/session_calls.h"

int main(int argc, char** argv) {
    return platform::programEntry(argc, argv, ui::sessionCalls());
}
