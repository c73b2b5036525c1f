#pragma once
// The watchdog's decisions for one 250 ms round, apart from the sleeping and sampling.
#include <cstdint>

namespace platform {

inline constexpr uint64_t kMemoryReportBytes = 0x60000000;  // 1.5 GiB
inline constexpr uint32_t kNoFramesMs = 5000;
inline constexpr uint32_t kFramesBackMs = 999;

struct WatchdogState {
    uint32_t round = 0;           // rounds done, counted from 0
    uint32_t progressChecks = 0;  // frame-progress checks done (every 4th round)
    bool memoryReported = false;
    bool hangReported = false;     // shared by the no-first-frame and the no-frames reports
    uint32_t aliveFrameCount = 0;  // frameCount at the last alive line
};

struct WatchdogInputs {
    uint32_t now = 0;  // platformTicks()
    uint32_t lastPresentTick = 0;
    uint32_t firstInputTick = 0;
    uint32_t frameCount = 0;
    bool memoryKnown = false;
    uint64_t memoryBytes = 0;
};

struct WatchdogActions {
    bool memory = false;        // sample twice, 200 ms apart
    bool noFirstFrame = false;  // sample twice, 3 s apart
    bool noFrames = false;      // sample once with noFramesMs
    uint32_t noFramesMs = 0;
    bool framesBack = false;
    bool alive = false;
    uint32_t aliveFrames = 0;  // frames presented since the previous alive line
    bool operator==(const WatchdogActions&) const = default;
};

// Decides one round and advances the state.
WatchdogActions watchdogStep(WatchdogState& state, const WatchdogInputs& inputs);
// now minus a stamp; a stamp later than now counts as 0 ms.
uint32_t elapsedSince(uint32_t now, uint32_t stamp);

}  // namespace platform
