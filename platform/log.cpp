/*
 * Keeps the process's log: openLog sets the stream and the start tick, and logLine stamps each
 * line with the time since then, writes it whole and flushes it.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/file_shims.h"
#include "platform/ticks.h"

namespace platform {

FILE* logFile = nullptr;
uint32_t logOpenTick = 0;

void openLog(const std::string& logsFolder) {
    const std::string current = logsFolder + "/halvorn.log";
    const std::string previous = logsFolder + "/halvorn-prev.log";
    // The old name is cleared first so that the rename does not depend on replacing a file. On a
    // first run there is nothing to rotate, and the results are ignored.
    removePath(previous.c_str());
    renamePath(current.c_str(), previous.c_str());
    // Text mode: CR LF line ends where the system writes them so.
    logFile = openFile(current.c_str(), "w");
    logOpenTick = platformTicks();
}

int formatLogPrefix(char* buffer, size_t size, uint32_t tick) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms, shown as 0.512.
    const uint32_t elapsed = tick - logOpenTick;
    return snprintf(buffer, size, "[%6lu.%03lu] ", static_cast<unsigned long>(elapsed / 1000),
                    static_cast<unsigned long>(elapsed % 1000));
}

void logLine(const char* format, ...) {
    FILE* file = logFile;
    if (!file) return;
    char buffer[1024];
    int length = formatLogPrefix(buffer, sizeof buffer, platformTicks());
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int textLength = vsnprintf(buffer + length, sizeof buffer - length - 1, format, args);
    va_end(args);
    if (textLength < 0) {
        va_end(again);
        return;
    }
    // One byte is kept for the line end: after a 13-byte prefix, up to 1009 bytes of text fit.
    if (static_cast<size_t>(length + textLength) < sizeof buffer - 1) {
        length += textLength;
        buffer[length++] = '\n';
        fwrite(buffer, 1, length, file);
    } else {
        // A long line: format it once more into a buffer of its own size.
        std::string line(buffer, length);
        std::string text(textLength + 1, '\0');
        vsnprintf(text.data(), text.size(), format, again);
        text.resize(textLength);
        line += text;
        line += '\n';
        fwrite(line.data(), 1, line.size(), file);
    }
    va_end(again);
    fflush(file);
}

}  // namespace platform
