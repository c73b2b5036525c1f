#include "platform/stack_trace.h"

#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#include <cstring>

// Local unwinding only: no remote address spaces, and the calls stay inside this process.
#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace platform {

namespace {

// The executable's own entry in the loader's list has an empty name, so its file name is
// read once at start-up.
char exeName[PATH_MAX] = "?";

int walk(unw_cursor_t& cursor, uintptr_t* ips, int maxFrames) {
    int count = 0;
    while (count < maxFrames) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0 || ip == 0) break;
        ips[count++] = static_cast<uintptr_t>(ip);
        if (unw_step(&cursor) <= 0) break;
    }
    return count;
}

}  // namespace

int captureSignalStack(void* signalContext, uintptr_t* ips, int maxFrames) {
    unw_cursor_t cursor;
    // On x86-64 a kernel ucontext_t is libunwind's context; the signal-frame flag makes the
    // walk start exactly at the interrupted instruction rather than one byte before it.
    if (unw_init_local2(&cursor, static_cast<unw_context_t*>(signalContext),
                        UNW_INIT_SIGNAL_FRAME) < 0) {
        return 0;
    }
    return walk(cursor, ips, maxFrames);
}

int captureOwnStack(uintptr_t* ips, int maxFrames) {
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) < 0 || unw_init_local(&cursor, &context) < 0) return 0;
    return walk(cursor, ips, maxFrames);
}

FrameModule findFrameModule(uintptr_t ip) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(ip), &info) == 0 || info.dli_fbase == nullptr) {
        return {"?", 0};
    }
    const char* name = info.dli_fname;
    if (name == nullptr || *name == '\0') {
        name = exeName;
    } else if (const char* slash = std::strrchr(name, '/')) {
        name = slash + 1;
    }
    return {name, reinterpret_cast<uintptr_t>(info.dli_fbase)};
}

void prepareStackTrace() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        const char* slash = std::strrchr(path, '/');
        const char* name = slash ? slash + 1 : path;
        std::strncpy(exeName, name, sizeof exeName - 1);
        exeName[sizeof exeName - 1] = '\0';
    }
    uintptr_t ips[kMaxStackFrames];
    const int count = captureOwnStack(ips, kMaxStackFrames);
    for (int i = 0; i < count; ++i) findFrameModule(ips[i]);
}

}  // namespace platform
