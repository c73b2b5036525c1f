/*
 * Writes crash and hang reports line by line straight to the log's descriptor. prepareCrashLog
 * must store that descriptor first; until then crashLogLine drops its text. The stack and stage
 * blocks are made of crashLogLine calls, which share one static buffer behind a flag taken anew
 * for each line, so lines of other threads may come between.
 */
#include "platform/crash_log.h"

#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/log.h"
#include "platform/stack_trace.h"
#include "platform/stages.h"
#include "platform/ticks.h"

namespace platform {

namespace {

std::atomic<int> logFd{-1};
std::atomic_flag lineBusy = ATOMIC_FLAG_INIT;
char lineBuffer[1024];

// A thread that crashes while another writes a line waits for it, but not for ever: the
// holder may itself have died inside the line.
bool takeLine() {
    // 2000 tries with a pause of 1 ms each give up after about two seconds.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (!lineBusy.test_and_set(std::memory_order_acquire)) return true;
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

void writeAll(int fd, const char* data, size_t length) {
    // write may take only part of the line, or be interrupted by a signal, so the rest is sent
    // again; any other failure drops it.
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace

void prepareCrashLog() {
    logFd.store(logFile ? fileno(logFile) : -1);
}

void crashLogLine(const char* format, ...) {
    const int fd = logFd.load();
    if (fd < 0) return;
    // The interrupted code may still have to read its errno, so it is put back at the end.
    const int savedErrno = errno;
    const bool owned = takeLine();
    int length = formatLogPrefix(lineBuffer, sizeof lineBuffer, platformTicks());
    va_list args;
    va_start(args, format);
    const int textLength =
        vsnprintf(lineBuffer + length, sizeof lineBuffer - length - 1, format, args);
    va_end(args);
    if (textLength > 0) {
        // vsnprintf returns the length before cutting, so a 3000-character text would overshoot;
        // the cap of 1022 leaves room for the newline.
        length += textLength;
        if (static_cast<size_t>(length) > sizeof lineBuffer - 2) length = sizeof lineBuffer - 2;
    }
    lineBuffer[length++] = '\n';
    writeAll(fd, lineBuffer, static_cast<size_t>(length));
    // A thread that gave up waiting must not clear the flag that another one holds.
    if (owned) lineBusy.clear(std::memory_order_release);
    errno = savedErrno;
}

void writeStackBlock(const char* text, const uintptr_t* ips, int count, uint32_t threadId) {
    crashLogLine("%s, while: %s (thread %lu, main %lu)", text, currentStage.load(),
                 static_cast<unsigned long>(threadId),
                 static_cast<unsigned long>(mainThreadId.load()));
    for (int i = 0; i < count && i < kMaxStackFrames; ++i) {
        const FrameModule module = findFrameModule(ips[i]);
        crashLogLine("  #%d %s+0x%llx%s", i, module.name,
                     static_cast<unsigned long long>(ips[i] - module.base), "");
    }
}

void writeLastStages() {
    crashLogLine("  last stages:");
    const uint32_t count = stageCount.load();
    // With a ring of 64 and 70 stages noted, for example, numbers 6 to 69 remain.
    const uint32_t first = count > kStageRingSize ? count - kStageRingSize : 0;
    for (uint32_t number = first; number < count; ++number) {
        const StageEntry& entry = stageRing[number % kStageRingSize];
        if (entry.text) {
            crashLogLine("    %s (thread %lu)", entry.text,
                         static_cast<unsigned long>(entry.threadId));
        }
    }
}

}  // namespace platform
