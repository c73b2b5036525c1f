#include "platform/memory_usage.h"

#include <windows.h>

#include <psapi.h>

namespace platform {

// The process memory counters' private bytes: what the process has committed for itself.
bool readProcessMemory(uint64_t* bytes) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        return false;
    }
    *bytes = counters.PrivateUsage;
    return true;
}

}  // namespace platform
