// Opens a log in the folder argv[1], installs the crash handlers, sets two stages and then
// fails the way argv[2] names: access (an access violation), abort, throw (an exception that
// nobody catches), handled (an access violation that a later handler recovers from, then a real
// one).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/crash_handlers.h"
#include "platform/log.h"
#include "platform/stages.h"

namespace {

// Read at run time, so that the compiler sees no fault.
volatile uintptr_t badAddress = 64;

__attribute__((noinline)) void accessHere() {
    *reinterpret_cast<volatile int*>(badAddress) = 1;
}

// Set while probeHere reads; its handler then skips the read's two bytes (mov (%rcx),%eax) and
// goes on with 0, as code that probes memory and recovers does.
volatile bool probing = false;

__attribute__((noinline)) int probeHere() {
    const volatile int* address = reinterpret_cast<const volatile int*>(badAddress);
    int value;
    probing = true;
    asm volatile("movl (%1), %0" : "=a"(value) : "c"(address) : "memory");
    probing = false;
    return value;
}

LONG WINAPI recoverFromProbe(EXCEPTION_POINTERS* exception) {
    if (!probing || exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    exception->ContextRecord->Rip += 2;
    exception->ContextRecord->Rax = 0;
    return EXCEPTION_CONTINUE_EXECUTION;
}

__attribute__((noinline)) void abortHere() {
    abort();
}

__attribute__((noinline)) void throwHere() {
    throw std::runtime_error("nobody catches this");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: crash_test <log folder> <mode>\n");
        return 2;
    }
    const std::string mode = argv[2];
    platform::openLog(argv[1]);
    platform::installCrashHandlers();
    platform::logLine("mode %s", mode.c_str());
    platform::setStage("loading the theme");
    platform::setStage("drawing");
    if (mode == "handled") {
        // Last in the chain, after every handler the program installed.
        AddVectoredExceptionHandler(0, recoverFromProbe);
        platform::logLine("probed: %d", probeHere());
        accessHere();
    }
    if (mode == "access") accessHere();
    if (mode == "abort") abortHere();
    if (mode == "throw") throwHere();
    return 1;
}
