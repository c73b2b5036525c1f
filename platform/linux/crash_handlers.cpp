#include "platform/crash_handlers.h"

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <ucontext.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/crash_log.h"
#include "platform/stack_census.h"
#include "platform/stack_trace.h"
#include "platform/stages.h"

namespace platform {

namespace {

// What Windows reports for the same faults; the crash header keeps those codes.
constexpr unsigned long kAccessViolation = 0xC0000005;
constexpr unsigned long kIllegalInstruction = 0xC000001D;
constexpr unsigned long kIntegerDivideByZero = 0xC0000094;
constexpr unsigned long kStackOverflow = 0xC00000FD;

// The stack left for the handler after the main thread's stack ran out.
constexpr size_t kAlternateStackSize = 256 * 1024;
alignas(64) char alternateStack[kAlternateStackSize];

// A fault this close below (or just above) the main stack's lowest address is the stack
// running out: the kernel keeps a 1 MiB gap below a growing stack, and a large frame may
// touch its memory a little away from the stack pointer.
constexpr uintptr_t kOverflowBelow = 1024 * 1024;
constexpr uintptr_t kOverflowAbove = 64 * 1024;

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

uintptr_t mainStackLow = 0;
uintptr_t mainStackHigh = 0;
CensusModule censusModules[2];
int censusModuleCount = 0;

std::atomic<uint32_t> fatalExceptionCount{0};
std::atomic<bool> crashBlockDone{false};
char crashText[96];
uintptr_t crashIps[kMaxStackFrames];
CensusEntry censusEntries[kCensusReported];
uintptr_t abortIps[kMaxStackFrames];
uintptr_t terminateIps[kMaxStackFrames];

// The kernel lets the main stack grow down to the top of its mapping minus the stack
// limit; pthread's figure starts at a page below that top, which would make a full stack
// read as more than its size.
bool readKernelStackBounds(uintptr_t inside) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    FILE* maps = fopen("/proc/self/maps", "re");
    if (!maps) return false;
    char line[512];
    unsigned long long previousEnd = 0;
    bool found = false;
    while (fgets(line, sizeof line, maps)) {
        unsigned long long begin = 0;
        unsigned long long end = 0;
        if (sscanf(line, "%llx-%llx", &begin, &end) != 2) continue;
        if (inside >= begin && inside < end) {
            if (end - previousEnd > limit.rlim_cur) {
                mainStackHigh = end;
                mainStackLow = end - limit.rlim_cur;
                found = true;
            }
            break;
        }
        previousEnd = end;
    }
    fclose(maps);
    return found;
}

void readMainStackBounds() {
    const char here = 0;
    if (readKernelStackBounds(reinterpret_cast<uintptr_t>(&here))) return;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
        mainStackLow = reinterpret_cast<uintptr_t>(low);
        mainStackHigh = mainStackLow + size;
    }
    pthread_attr_destroy(&attributes);
}

bool isStackOverflow(int signal, const siginfo_t* info) {
    if (signal != SIGSEGV || mainStackLow == 0 || currentThreadId() != mainThreadId.load()) {
        return false;
    }
    const uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
    return fault + kOverflowBelow >= mainStackLow && fault < mainStackLow + kOverflowAbove;
}

unsigned long exceptionCode(int signal, bool overflow) {
    if (overflow) return kStackOverflow;
    switch (signal) {
        case SIGILL:
            return kIllegalInstruction;
        case SIGFPE:
            return kIntegerDivideByZero;
        default:
            return kAccessViolation;
    }
}

void writeStackCensus(uintptr_t stackPointer) {
    crashLogLine("  stack: %llu KB used of %llu KB",
                 static_cast<unsigned long long>((mainStackHigh - stackPointer) / 1024),
                 static_cast<unsigned long long>((mainStackHigh - mainStackLow) / 1024));
    // Below the recorded low end nothing is mapped; reading there would fault again.
    uintptr_t from = stackPointer & ~uintptr_t{7};
    if (from < mainStackLow) from = mainStackLow;
    const uintptr_t to = mainStackHigh & ~uintptr_t{7};
    const int count = takeStackCensus(reinterpret_cast<const uintptr_t*>(from),
                                      reinterpret_cast<const uintptr_t*>(to), censusModules,
                                      censusModuleCount, censusEntries);
    for (int i = 0; i < count; ++i) {
        const CensusEntry& entry = censusEntries[i];
        crashLogLine("  on stack %u times: %s+0x%llx", entry.count, entry.module->label,
                     static_cast<unsigned long long>(entry.address - entry.module->base));
    }
}

void writeCrashBlock(int signal, const siginfo_t* info, void* context) {
    const bool overflow = isStackOverflow(signal, info);
    snprintf(crashText, sizeof crashText, "CRASH: exception 0x%08lx",
             exceptionCode(signal, overflow));
    const int count = captureSignalStack(context, crashIps, kMaxStackFrames);
    writeStackBlock(crashText, crashIps, count, currentThreadId());
    if (overflow) {
        const auto* machine = static_cast<const ucontext_t*>(context);
        writeStackCensus(static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RSP]));
    }
    writeLastStages();
}

// Lets the process end as it would have without the handler: a fault happens again on
// return and now meets the default action; a signal that was sent is sent once more.
void endWithDefault(int signal, const siginfo_t* info) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    if (info == nullptr || info->si_code <= 0) raise(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void* context) {
    if (fatalExceptionCount.fetch_add(1) == 0) {
        writeCrashBlock(signal, info, context);
        crashBlockDone.store(true);
    } else {
        // Another thread is writing the one crash block; dying now would cut it short.
        for (int waited = 0; waited < 300 && !crashBlockDone.load(); ++waited) {
            const struct timespec pause = {0, 10000000};
            nanosleep(&pause, nullptr);
        }
    }
    endWithDefault(signal, info);
}

void onAbortSignal(int signal, siginfo_t* info, void* context) {
    const int count = captureSignalStack(context, abortIps, kMaxStackFrames);
    writeStackBlock("ABORT", abortIps, count, currentThreadId());
    // abort() raises again by itself after a handler returns, but a SIGABRT sent with kill
    // would otherwise leave the process running.
    endWithDefault(signal, info);
}

[[noreturn]] void onTerminate() {
    const int count = captureOwnStack(terminateIps, kMaxStackFrames);
    writeStackBlock("TERMINATE (uncaught C++ exception, e.g. out of memory)", terminateIps, count,
                    currentThreadId());
    abort();
}

void installSignal(int signal, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void installCrashHandlers() {
    mainThreadId.store(currentThreadId());
    readMainStackBounds();
    stack_t alternate = {};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = sizeof alternateStack;
    sigaltstack(&alternate, nullptr);
    censusModuleCount = findCensusModules(censusModules);
    prepareCrashLog();
    prepareStackTrace();
    for (int signal : kFatalSignals) installSignal(signal, onFatalSignal);
    installSignal(SIGABRT, onAbortSignal);
    std::set_terminate(onTerminate);
}

}  // namespace platform
