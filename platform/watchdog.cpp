// startWatchdog and the watchdog thread's loop; the decisions are in watchdog_step.
#include "platform/crash_handlers.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/log.h"
#include "platform/main_thread_sample.h"
#include "platform/memory_usage.h"
#include "platform/stages.h"
#include "platform/ticks.h"
#include "platform/watchdog_step.h"

namespace platform {

namespace {

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The state lives on this thread's stack and nothing else touches it, so it needs no lock. The
// pauses between paired samples lengthen their round, so a round lasts at least 250 ms, not
// exactly that.
[[noreturn]] void watchdogLoop() {
    WatchdogState state;
    for (;;) {
        pause(250);
        WatchdogInputs inputs;
        // Once memory has been reported, it is no longer read and memoryKnown stays false.
        if (!state.memoryReported) inputs.memoryKnown = readProcessMemory(&inputs.memoryBytes);
        // Read before the stamps: a frame presented in between gets a stamp later than now, which
        // elapsedSince counts as 0 ms.
        inputs.now = platformTicks();
        inputs.lastPresentTick = lastPresentTick.load();
        inputs.firstInputTick = firstInputTick.load();
        inputs.frameCount = frameCount.load();
        const WatchdogActions actions = watchdogStep(state, inputs);
        if (actions.memory) {
            logMainThreadStack("MEMORY over 1.5 GB");
            pause(200);
            logMainThreadStack("MEMORY, 0.2 s later");
        }
        if (actions.noFirstFrame) {
            logMainThreadStack("NO FIRST FRAME after 5 s");
            pause(3000);
            logMainThreadStack("still no first frame, 3 s later");
        }
        if (actions.noFrames) {
            char text[96];
            snprintf(text, sizeof text, "NO FRAMES for %u ms", actions.noFramesMs);
            logMainThreadStack(text);
        }
        if (actions.framesBack) logLine("frames are back");
        if (actions.alive) {
            logLine("alive: %u frames in the last 30 s, now: %s", actions.aliveFrames,
                    currentStage.load());
        }
    }
}

}  // namespace

void startWatchdog() {
    static std::atomic<bool> started{false};
    // exchange returns the old value, so of several callers only the first gets past here.
    if (started.exchange(true)) return;
    // Installed before the thread exists, so it is done by the loop's first sample.
    installMainThreadSampler();
    // The loop never returns, so there is nothing to join.
    std::thread(watchdogLoop).detach();
}

}  // namespace platform
