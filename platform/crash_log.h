#pragma once
// Log lines for the crash and hang blocks, written without stdio and without allocating,
// so that a handler may write them whatever the interrupted code held.
#include <cstdint>

namespace platform {

// Remembers the log's descriptor for the handlers; called once the log is open.
void prepareCrashLog();
// One log line with the usual prefix, formatted into a static buffer and written with write(2).
void crashLogLine(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// "%s, while: %s (thread %lu, main %lu)" and a frame line "  #%d %s+0x%llx%s" per address.
void writeStackBlock(const char* text, const uintptr_t* ips, int count, uint32_t threadId);
// "  last stages:" and the stage ring's entries, oldest first.
void writeLastStages();

}  // namespace platform
