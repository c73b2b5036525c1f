#pragma once
// What the main thread is doing, for the crash and hang reports, and the frame stamps.
#include <atomic>
#include <cstdint>

namespace platform {

struct StageEntry {
    const char* text;  // static string, null while empty
    uint32_t threadId;
};

inline constexpr uint32_t kStageRingSize = 64;

extern std::atomic<const char*> currentStage;  // starts as "starting"
extern StageEntry stageRing[kStageRingSize];
extern std::atomic<uint32_t> stageCount;
extern std::atomic<uint32_t> firstInputTick;   // platformTicks() | 1 of the first "reading input"
extern std::atomic<uint32_t> frameCount;       // frames presented since the program started
extern std::atomic<uint32_t> lastPresentTick;  // platformTicks() | 1 of the last present, 0 = none
// The main thread's kernel id, recorded by installCrashHandlers; 0 until then, and while it
// is 0 the watchdog samples nothing.
extern std::atomic<uint32_t> mainThreadId;

// Records that the main thread now does `text`; text must be a static string.
void setStage(const char* text);
// Stamps a presented frame (called by presentFrame).
void stampPresentedFrame();
// The calling thread's kernel thread id.
uint32_t currentThreadId();

}  // namespace platform
