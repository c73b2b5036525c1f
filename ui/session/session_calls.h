#pragma once
// What the program's start-up and session loop run: the game library's start-up step, this
// interface's sessions between the platform's game launches, curtain and restart.
#include "platform/program_entry.h"

namespace ui {

platform::SessionCalls sessionCalls();

}  // namespace ui
