// Opens a log in the folder argv[1], starts the crash handlers and the watchdog, shows one
// frame and then hangs in hangHere() until the watchdog has reported it; then it presents
// frames again until the watchdog sees them, and exits 0.
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/crash_handlers.h"
#include "platform/log.h"
#include "platform/stages.h"
#include "platform/ticks.h"

namespace {

std::string logPath;

bool logHas(const char* text) {
    const int fd = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, got);
    close(fd);
    return content.find(text) != std::string::npos;
}

// Busy, not sleeping: the main thread is stuck in its own code, as in a real hang.
__attribute__((noinline)) void hangHere(uint32_t limitMs) {
    const uint32_t start = platform::platformTicks();
    while (platform::platformTicks() - start < limitMs) {
        const uint32_t spinStart = platform::platformTicks();
        while (platform::platformTicks() - spinStart < 50) {
        }
        if (logHas("NO FRAMES")) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: hang_test <log folder>\n");
        return 2;
    }
    logPath = std::string(argv[1]) + "/halvorn.log";
    platform::openLog(argv[1]);
    platform::installCrashHandlers();
    platform::startWatchdog();
    platform::setStage("reading input");
    platform::setStage("drawing");
    platform::stampPresentedFrame();
    hangHere(30000);
    if (!logHas("NO FRAMES")) return 3;
    const uint32_t start = platform::platformTicks();
    while (!logHas("frames are back")) {
        if (platform::platformTicks() - start > 30000) return 4;
        platform::stampPresentedFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
