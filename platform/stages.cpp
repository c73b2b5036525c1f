/*
 * Publishes the current stage and the frame stamps as atomics, and keeps a ring of the latest 64
 * stages with their threads.
 */
#include "platform/stages.h"

#include <unistd.h>
#include <cstring>

#include "platform/ticks.h"

namespace platform {

std::atomic<const char*> currentStage{"starting"};
StageEntry stageRing[kStageRingSize];
std::atomic<uint32_t> stageCount{0};
std::atomic<uint32_t> firstInputTick{0};
std::atomic<uint32_t> frameCount{0};
std::atomic<uint32_t> lastPresentTick{0};
std::atomic<uint32_t> mainThreadId{0};

uint32_t currentThreadId() {
    return static_cast<uint32_t>(gettid());
}

void setStage(const char* text) {
    currentStage.exchange(text);
    // The count runs on while the slot wraps: entry 130 goes to slot 2.
    const uint32_t entry = stageCount.fetch_add(1) % kStageRingSize;
    stageRing[entry].text = text;
    stageRing[entry].threadId = currentThreadId();
    if (firstInputTick.load() == 0 && std::strcmp(text, "reading input") == 0) {
        firstInputTick.exchange(platformTicks() | 1u);
    }
}

void stampPresentedFrame() {
    // The low bit is forced on so that a tick of 0 is stored as 1, leaving 0 to mean no frame yet.
    lastPresentTick.exchange(platformTicks() | 1u);
    frameCount.fetch_add(1);
}

}  // namespace platform
