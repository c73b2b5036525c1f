// Opens a log in the folder argv[1], installs the crash handlers, sets a few stages and then
// fails the way argv[2] names: segv, illegal, divide, abort, throw, overflow, stages70,
// stages3, threads.
#include <sys/resource.h>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/crash_handlers.h"
#include "platform/log.h"
#include "platform/stages.h"

namespace {

// Read at run time, so that the compiler sees neither the fault nor an endless recursion.
volatile uintptr_t badAddress = 64;
volatile int recursionLimit = INT_MAX;

// A non-null bad address: a null store would be caught by UBSan before it faults.
__attribute__((noinline)) void crashHere() {
    *reinterpret_cast<volatile int*>(badAddress) = 1;
}

__attribute__((noinline)) void illegalHere() {
    __builtin_trap();
}

// In assembly, so that UBSan's division check does not step in first.
__attribute__((noinline)) void divideHere() {
    int quotient = 1;
    asm volatile("xorl %%ecx, %%ecx\n\tcltd\n\tidivl %%ecx" : "+a"(quotient) : : "ecx", "edx");
}

__attribute__((noinline)) void abortHere() {
    abort();
}

__attribute__((noinline)) void throwHere() {
    throw std::runtime_error("nobody catches this");
}

// A large frame keeps the depth small enough for a quick overflow under any instrumentation.
__attribute__((noinline)) int recurseHere(int depth) {
    volatile char frame[16384];
    frame[0] = static_cast<char>(depth);
    frame[sizeof frame - 1] = frame[0];
    if (depth >= recursionLimit) return frame[0];
    return recurseHere(depth + 1) + frame[sizeof frame - 1];
}

void crashTwoThreadsAtOnce() {
    std::atomic<int> ready{0};
    auto body = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        crashHere();
    };
    std::thread first(body);
    std::thread second(body);
    first.join();
    second.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: crash_test <log folder> <mode>\n");
        return 2;
    }
    const std::string mode = argv[2];
    if (mode == "overflow") {
        // With an unlimited stack the recursion would run until it meets another mapping.
        struct rlimit limit;
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur > (8u << 20)) {
            limit.rlim_cur = 8u << 20;
            setrlimit(RLIMIT_STACK, &limit);
        }
    }
    platform::openLog(argv[1]);
    platform::installCrashHandlers();
    platform::logLine("mode %s", mode.c_str());

    if (mode == "stages70" || mode == "stages3") {
        static char names[70][24];
        const int count = mode == "stages70" ? 70 : 3;
        for (int i = 0; i < count; ++i) {
            snprintf(names[i], sizeof names[i], "stage %d", i + 1);
            platform::setStage(names[i]);
        }
        crashHere();
        return 1;
    }
    platform::setStage("loading the theme");
    platform::setStage("drawing");
    if (mode == "segv") crashHere();
    if (mode == "illegal") illegalHere();
    if (mode == "divide") divideHere();
    if (mode == "abort") abortHere();
    if (mode == "throw") throwHere();
    if (mode == "overflow") return recurseHere(0);
    if (mode == "threads") crashTwoThreadsAtOnce();
    return 1;
}
