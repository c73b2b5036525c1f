/*
 * Works out frame timing for the drawing and the loop, which do the waiting themselves. Before
 * drawing, frameDue may skip the frame; drawFrame then turns counter readings into averages and an
 * animation scale, and asks planLimiter after presenting. The caller keeps fastFrames and
 * QuietFrames between frames.
 */
#include "ui/session/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr float kSixtyHzFrameMs = 16.6667f;
constexpr int kFastFramesBeforeHold = 30;
constexpr int kFastFramesMax = 1000;

}  // namespace

bool refreshRateAccepted(int hz) {
    return hz >= 30 && hz <= 500;
}

float animationScaleFor(float dtMs, float periodMs) {
    float periods = dtMs / periodMs;
    // Rounding hides timer jitter: 17.5 ms at a 16.67 ms period counts as one period, scale 1.
    if (periods > 0.75f) periods = std::round(periods);
    return std::clamp(periods * periodMs / kSixtyHzFrameMs, 0.1f, 4.0f);
}

float frameDeltaMs(uint64_t counter, uint64_t previousCounter, double msPerTick) {
    if (previousCounter == 0) return kSixtyHzFrameMs;
    return static_cast<float>(static_cast<double>(counter - previousCounter) * msPerTick);
}

FrameAverages averageFrame(FrameAverages old, float dtMs) {
    const float perSecond = dtMs > 1.0f ? dtMs : 1.0f;
    return {0.9f * old.frameMs + 0.1f * std::min(100.0f, std::max(1.0f, dtMs)),
            0.9f * old.fps + 0.1f * (1000.0f / perSecond)};
}

LimiterPlan planLimiter(int32_t& fastFrames, double elapsedMs, double periodMs) {
    LimiterPlan plan;
    if (elapsedMs >= 0.5 * periodMs) {
        fastFrames = 0;
        return plan;
    }
    const int32_t old = fastFrames;
    fastFrames = std::min(old + 1, kFastFramesMax);
    // The first 30 fast frames in a row pass unheld; one slow frame restarts the count.
    if (old < kFastFramesBeforeHold) return plan;
    plan.hold = true;
    // Sleep to within a millisecond of the period's end; the spin that follows is exact.
    if (periodMs - elapsedMs > 2.0)
        plan.sleepMs = static_cast<uint32_t>(periodMs - elapsedMs - 1.0);
    return plan;
}

bool frameDue(QuietFrames& quiet, const FrameAsks& asks) {
    const bool due =
        !asks.quiet || asks.input || stampDue(quiet.drawnAt, asks.now, kQuietFrameMs) ||
        (asks.words != quiet.shown && stampDue(quiet.drawnAt, asks.now, kQuietWordsMs));
    if (!due) return false;
    // Stored only for a drawn frame, so words held back now still differ at the next call.
    quiet.shown = asks.words;
    quiet.drawnAt = tickStamp(asks.now);
    return true;
}

}  // namespace ui
