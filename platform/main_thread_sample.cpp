// Logging a sample of the main thread's stack, the same on every system; each system takes the
// sample in its own main_thread_sample.cpp.
#include "platform/main_thread_sample.h"

#include "platform/crash_log.h"
#include "platform/stack_trace.h"
#include "platform/stages.h"

namespace platform {

void logMainThreadStack(const char* text) {
    uintptr_t ips[kMaxStackFrames];
    const int count = sampleMainThread(ips, kMaxStackFrames);
    if (count < 0) return;
    writeStackBlock(text, ips, count, currentThreadId());
}

}  // namespace platform
