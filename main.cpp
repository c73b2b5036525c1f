#include "platform/program_entry.h"
#include "ui/session/ui_session.h"

int main(int argc, char** argv) {
    return platform::programEntry(argc, argv, ui::programSessionCalls());
}
