#include "platform/crash_handlers.h"

#include <windows.h>

#include <atomic>
#include <csignal>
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

std::atomic<uint32_t> fatalExceptionCount{0};
std::atomic<bool> crashBlockTaken{false};
char crashText[96];
uintptr_t crashIps[kMaxStackFrames];
CensusEntry censusEntries[kCensusReported];
uintptr_t ownIps[kMaxStackFrames];
CONTEXT crashContext;

// Exceptions that end the process unless something handles them; C++ exceptions and the
// debugger's notifications are not among them.
bool isFatal(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_STACK_OVERFLOW:
            return true;
        default:
            return false;
    }
}

void writeStackCensus(uintptr_t stackPointer) {
    const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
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
// system ends the process as it would without the filter.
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

// First in the vectored chain: it sees a fault before any frame's handler could swallow it.
LONG WINAPI onVectoredException(EXCEPTION_POINTERS* exception) {
    if (isFatal(exception->ExceptionRecord->ExceptionCode) &&
        fatalExceptionCount.fetch_add(1) == 0) {
        onCrash(exception);
    }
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
    AddVectoredExceptionHandler(1, onVectoredException);
}

}  // namespace platform
