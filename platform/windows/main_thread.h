#pragma once
// The main thread as the Windows crash handlers and the watchdog reach it.
#include <windows.h>

namespace platform {

// A real handle of the main thread (duplicated from its pseudo handle), so that the watchdog
// can suspend it and read its registers; null until installCrashHandlers.
extern HANDLE mainThreadHandle;

// Instruction pointers of the stack that a CPU context describes, walked with the modules'
// function tables (RtlLookupFunctionEntry) and virtual unwinding; the context is used as
// scratch and changed by the walk.
int walkContextStack(CONTEXT* context, uintptr_t* ips, int maxFrames);

}  // namespace platform
