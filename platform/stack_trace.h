#pragma once
// Stack walks for the crash and hang reports, and the module that holds a code address.
#include <cstdint>

namespace platform {

inline constexpr int kMaxStackFrames = 24;

// Instruction pointers of the context a signal handler received (its third argument), the
// interrupted instruction first. Allocates nothing; safe inside a signal handler.
int captureSignalStack(void* signalContext, uintptr_t* ips, int maxFrames);
// Instruction pointers of the calling thread, starting inside this function.
int captureOwnStack(uintptr_t* ips, int maxFrames);

struct FrameModule {
    const char* name;  // file name without its folder; "?" when no module holds the address
    uintptr_t base;    // load address of the module, 0 with "?"
};
// The module that holds `ip`, so that ip - base is what addr2line expects for that file.
FrameModule findFrameModule(uintptr_t ip);

// Loads what the first walk and lookup would otherwise load lazily (inside a handler).
void prepareStackTrace();

}  // namespace platform
