#pragma once
// The process's own memory use, as the watchdog measures it.
#include <cstdint>
#include <string_view>

namespace platform {

// Bytes of anonymous resident memory plus swapped-out memory, from /proc/self/status.
// Linux commits lazily, so this is the closest match to a process's private committed bytes.
bool readProcessMemory(uint64_t* bytes);
// The same sum from the text of a status file ("RssAnon:" and "VmSwap:" in kB); false when
// RssAnon is missing.
bool parseProcessMemory(std::string_view status, uint64_t* bytes);

}  // namespace platform
