#pragma once
// The process's one log file: "[%6lu.%03lu] " (time since the log was opened), the text, LF.
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

extern FILE* logFile;         // null until openLog succeeded
extern uint32_t logOpenTick;  // platformTicks() right after the open

// Rotates <folder>/halvorn.log to halvorn-prev.log and opens a new halvorn.log.
// The stream stays open until the process ends.
void openLog(const std::string& logsFolder);
// One printf-style line, written with a single write and flushed; nothing while no log is open.
void logLine(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// Formats the line prefix for the given tick into buffer (at least 24 bytes); returns its length.
int formatLogPrefix(char* buffer, size_t size, uint32_t tick);

}  // namespace platform
