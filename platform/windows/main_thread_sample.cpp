#include "platform/main_thread_sample.h"

#include <windows.h>

#include "platform/stages.h"
#include "platform/windows/main_thread.h"

namespace platform {

// The watchdog suspends the main thread and reads its registers: nothing to install.
void installMainThreadSampler() {}

int sampleMainThread(uintptr_t* ips, int maxFrames) {
    const HANDLE thread = mainThreadHandle;
    if (!thread || mainThreadId.load() == 0) return -1;
    if (SuspendThread(thread) == static_cast<DWORD>(-1)) return -1;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    int count = -1;
    if (GetThreadContext(thread, &context)) count = walkContextStack(&context, ips, maxFrames);
    ResumeThread(thread);
    return count;
}

}  // namespace platform
