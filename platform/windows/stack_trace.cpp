/*
 * Records the code addresses on a thread's stack and names the module that each lies in, without
 * heap buffers of its own. Both capture functions hand a private register context to one shared
 * unwinder. The module lookup keeps its text in static buffers, so a result must be used before
 * the next lookup, and two threads must not look up at once.
 */
#include "platform/stack_trace.h"

#include <windows.h>

#include <cstring>

#include "platform/windows/main_thread.h"

namespace platform {

namespace {

wchar_t wideModuleName[MAX_PATH];
// 259 UTF-16 units take at most 777 UTF-8 bytes, which leaves room for the NUL.
char moduleName[MAX_PATH * 3];

}  // namespace

// Unwinds *context in place, so the caller's registers are lost. Addresses go innermost first, and
// the count returned never exceeds maxFrames.
int walkContextStack(CONTEXT* context, uintptr_t* ips, int maxFrames) {
    int count = 0;
    while (count < maxFrames && context->Rip != 0) {
        ips[count++] = static_cast<uintptr_t>(context->Rip);
        DWORD64 imageBase = 0;
        RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context->Rip, &imageBase, nullptr);
        if (function) {
            void* handlerData = nullptr;
            DWORD64 establisherFrame = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context->Rip, function, context,
                             &handlerData, &establisherFrame, nullptr);
        } else {
            // A leaf function keeps no table entry: its return address is on top of the stack.
            if (context->Rsp == 0) break;
            context->Rip = *reinterpret_cast<DWORD64*>(context->Rsp);
            // Pops the return address as a ret would: Rsp 0x1000 becomes 0x1008.
            context->Rsp += 8;
        }
    }
    return count;
}

int captureSignalStack(void* signalContext, uintptr_t* ips, int maxFrames) {
    // The walk works on a copy, so the registers of the crash stay readable.
    CONTEXT context = *static_cast<const CONTEXT*>(signalContext);
    return walkContextStack(&context, ips, maxFrames);
}

int captureOwnStack(uintptr_t* ips, int maxFrames) {
    CONTEXT context;
    RtlCaptureContext(&context);
    return walkContextStack(&context, ips, maxFrames);
}

// The name is read into one static buffer: it holds until the next lookup.
FrameModule findFrameModule(uintptr_t ip) {
    HMODULE module = nullptr;
    // The reference count is left unchanged, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(ip), &module) ||
        !module) {
        return {"?", 0};
    }
    // UTF-16 to UTF-8 into static buffers: a crash report allocates nothing.
    const DWORD length = GetModuleFileNameW(module, wideModuleName, MAX_PATH);
    // A length of MAX_PATH means that the path was cut off.
    if (length == 0 || length >= MAX_PATH) return {"?", 0};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wideModuleName, static_cast<int>(length),
                                          moduleName, sizeof moduleName - 1, nullptr, nullptr);
    if (bytes <= 0) return {"?", 0};
    moduleName[bytes] = '\0';
    const char* name = moduleName;
    if (const char* slash = std::strrchr(moduleName, '\\')) name = slash + 1;
    return {name, reinterpret_cast<uintptr_t>(module)};
}

// The results are dropped: the run only exercises the unwinder and the module lookup once.
void prepareStackTrace() {
    uintptr_t ips[kMaxStackFrames];
    const int count = captureOwnStack(ips, kMaxStackFrames);
    for (int i = 0; i < count; ++i) findFrameModule(ips[i]);
}

}  // namespace platform
