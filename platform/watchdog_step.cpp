/*
 * Turns one round's readings into the reports that are due, without a clock, sleep or log of its
 * own. Memory is judged in each round until it is reported, frame progress in every fourth,
 * beginning with round 0. A hang is reported once and then held back until frames return.
 */
#include "platform/watchdog_step.h"

namespace platform {

uint32_t elapsedSince(uint32_t now, uint32_t stamp) {
    // Unsigned subtraction survives the tick counter's wrap: now 5 and stamp 0xFFFFFFFB give 10.
    const uint32_t elapsed = now - stamp;
    // Stamps carry bit 0 forced to 1, so a frame presented in the same millisecond as the
    // check reads as one millisecond in the future.
    return static_cast<int32_t>(elapsed) < 0 ? 0 : elapsed;
}

WatchdogActions watchdogStep(WatchdogState& state, const WatchdogInputs& inputs) {
    WatchdogActions actions;
    if (!state.memoryReported && inputs.memoryKnown && inputs.memoryBytes > kMemoryReportBytes) {
        actions.memory = true;
        state.memoryReported = true;
    }
    if (state.round % 4 == 0) {
        ++state.progressChecks;
        if (inputs.lastPresentTick == 0) {
            if (inputs.firstInputTick != 0 && !state.hangReported &&
                elapsedSince(inputs.now, inputs.firstInputTick) > kNoFramesMs) {
                actions.noFirstFrame = true;
                state.hangReported = true;
            }
        } else {
            const uint32_t elapsed = elapsedSince(inputs.now, inputs.lastPresentTick);
            if (elapsed > kNoFramesMs && !state.hangReported) {
                actions.noFrames = true;
                actions.noFramesMs = elapsed;
                state.hangReported = true;
            }
            // Between 1000 and 5000 ms neither branch fires, so a slow spell can't make the two
            // reports alternate.
            if (elapsed <= kFramesBackMs && state.hangReported) {
                actions.framesBack = true;
                state.hangReported = false;
            }
            // 30 checks of 4 rounds of 250 ms make about 30 s.
            if (state.progressChecks % 30 == 0) {
                actions.alive = true;
                actions.aliveFrames = inputs.frameCount - state.aliveFrameCount;
                state.aliveFrameCount = inputs.frameCount;
            }
        }
    }
    ++state.round;
    return actions;
}

}  // namespace platform
