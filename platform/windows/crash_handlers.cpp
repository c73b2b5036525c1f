#include "platform/crash_handlers.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/crash_log.h"
#include "platform/stack_census.h"
#include "platform/stack_trace.h"
#include "platform/stages.h"
#include "platform/windows/main_thread.h"

namespace platform {

HANDLE mainThreadHandle = nullptr;

namespace {

// The stack left for the handler after the main thread's stack ran out.
constexpr ULONG kStackGuarantee = 256 * 1024;

CensusModule censusModules[2];
int censusModuleCount = 0;

std::atomic<bool> crashBlockTaken{false};
char crashText[96];
uintptr_t crashIps[kMaxStackFrames];
CensusEntry censusEntries[kCensusReported];
uintptr_t ownIps[kMaxStackFrames];
CONTEXT crashContext;

// The calling thread's information block, whose Self field GS points at on x86-64. This is the
// load NtCurrentTeb() makes, but mingw-w64 gives it to the asm as a memory operand at address
// 0x30, which GCC 12 inlined into an optimised build takes for a read of a zero-sized object
// (-Warray-bounds); the offset as an immediate makes the same instruction.
const NT_TIB* currentThreadTib() {
    const NT_TIB* tib;
    asm("movq %%gs:%c1, %0" : "=r"(tib) : "i"(offsetof(NT_TIB, Self)));
    return tib;
}

void writeStackCensus(uintptr_t stackPointer) {
    const NT_TIB* tib = currentThreadTib();
    const uintptr_t high = reinterpret_cast<uintptr_t>(tib->StackBase);
    uintptr_t low = reinterpret_cast<uintptr_t>(tib->StackLimit);
    crashLogLine("  stack: %llu KB used",
                 static_cast<unsigned long long>((high - stackPointer) / 1024));
    uintptr_t from = stackPointer & ~uintptr_t{7};
    if (from < low) from = low;
    const int count = takeStackCensus(reinterpret_cast<const uintptr_t*>(from),
                                      reinterpret_cast<const uintptr_t*>(high & ~uintptr_t{7}),
                                      censusModules, censusModuleCount, censusEntries);
    for (int i = 0; i < count; ++i) {
        const CensusEntry& entry = censusEntries[i];
        crashLogLine("  on stack %u times: %s+0x%llx", entry.count, entry.module->label,
                     static_cast<unsigned long long>(entry.address - entry.module->base));
    }
}

void logOwnStack(const char* text) {
    const int count = captureOwnStack(ownIps, kMaxStackFrames);
    writeStackBlock(text, ownIps, count, currentThreadId());
}

// The process's unhandled-exception filter: the crash block, once per process, then the
// system ends the process as it would without the filter. Only an exception that no handler
// took reaches it, so a fault that some code catches and recovers from (a first-chance
// exception) is never reported as a crash, and it can't use up the one block the real crash
// needs.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    if (crashBlockTaken.exchange(true)) return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    snprintf(crashText, sizeof crashText, "CRASH: exception 0x%08lx",
             static_cast<unsigned long>(code));
    crashContext = *exception->ContextRecord;
    const uintptr_t stackPointer = static_cast<uintptr_t>(crashContext.Rsp);
    const int count = walkContextStack(&crashContext, crashIps, kMaxStackFrames);
    writeStackBlock(crashText, crashIps, count, currentThreadId());
    if (code == EXCEPTION_STACK_OVERFLOW) writeStackCensus(stackPointer);
    writeLastStages();
    return EXCEPTION_CONTINUE_SEARCH;
}

void onAbortSignal(int) {
    logOwnStack("ABORT");
}

[[noreturn]] void onTerminate() {
    logOwnStack("TERMINATE (uncaught C++ exception, e.g. out of memory)");
    abort();
}

}  // namespace

void installCrashHandlers() {
    mainThreadId.store(currentThreadId());
    HANDLE process = GetCurrentProcess();
    DuplicateHandle(process, GetCurrentThread(), process, &mainThreadHandle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    ULONG guarantee = kStackGuarantee;
    SetThreadStackGuarantee(&guarantee);
    censusModuleCount = findCensusModules(censusModules);
    prepareCrashLog();
    prepareStackTrace();
    SetUnhandledExceptionFilter(onCrash);
    std::set_terminate(onTerminate);
    signal(SIGABRT, onAbortSignal);
}

}  // namespace platform
