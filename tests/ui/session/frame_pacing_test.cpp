// The frame's timing: animation scale, refresh rates, averages, the limiter, tick stamps and the
// frames a batch in the background leaves undrawn.
#include <gtest/gtest.h>

#include "ui/session/frame_pacing.h"

namespace {

using namespace ui;

constexpr float k60 = 1000.0f / 60.0f;
constexpr float k120 = 1000.0f / 120.0f;
constexpr float k144 = 1000.0f / 144.0f;

TEST(FramePacing, AnimationScaleInWholeDisplayPeriods) {
    struct Case {
        const char* name;
        float dt, period, scale;
    };
    const Case cases[] = {
        {"one 60 Hz period", k60, k60, 1.0f},
        {"the first frame counts one 60 Hz frame", frameDeltaMs(5, 0, 1.0), k60, 1.0f},
        {"one 120 Hz period", k120, k120, 0.5f},
        {"a jittered 120 Hz frame rounds to one period", k120 * 1.3f, k120, 0.5f},
        {"two 144 Hz periods", 2.2f * k144, k144, 2.0f * k144 / 16.6667f},
        {"a 60 Hz frame late by 40 %", 1.4f * k60, k60, 1.0f},
        {"three periods", 3 * k60, k60, 3.0f},
        {"a 20-frame hitch is held at 4", 20 * k60, k60, 4.0f},
        {"below 0.75 periods unrounded", 0.5f * k60, k60, 0.5f},
        {"a tiny frame is held at 0.1", 0.5f, k60, 0.1f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(animationScaleFor(c.dt, c.period), c.scale, 1e-3) << c.name;
}

TEST(FramePacing, RefreshRatesAccepted) {
    const std::pair<int, bool> cases[] = {{0, false},   {29, false},   {30, true},
                                          {60, true},   {144, true},   {500, true},
                                          {501, false}, {1000, false}, {-60, false}};
    for (const auto& [hz, accepted] : cases) EXPECT_EQ(refreshRateAccepted(hz), accepted) << hz;
}

TEST(FramePacing, FrameDeltaAndAverages) {
    EXPECT_FLOAT_EQ(frameDeltaMs(3000, 1000, 0.01), 20.0f);
    // The frame time is kept within 1 and 100 ms; the rate treats dt <= 1 as 1.
    const FrameAverages start{16.6f, 60.0f};
    FrameAverages a = averageFrame(start, 500.0f);
    EXPECT_FLOAT_EQ(a.frameMs, 0.9f * 16.6f + 10.0f);
    EXPECT_FLOAT_EQ(a.fps, 0.9f * 60.0f + 0.2f);
    a = averageFrame(start, 0.25f);
    EXPECT_FLOAT_EQ(a.frameMs, 0.9f * 16.6f + 0.1f);
    EXPECT_FLOAT_EQ(a.fps, 0.9f * 60.0f + 100.0f);
}

TEST(FramePacing, LimiterHoldsFromTheThirtyFirstFastFrame) {
    const double period = 1000.0 / 60.0;
    int32_t fast = 0;
    for (int i = 1; i <= 30; ++i) {
        EXPECT_FALSE(planLimiter(fast, 2.0, period).hold) << i;
        EXPECT_EQ(fast, i);
    }
    LimiterPlan plan = planLimiter(fast, 2.0, period);
    EXPECT_TRUE(plan.hold);
    EXPECT_EQ(plan.sleepMs, 13u);  // 16.67 - 2 - 1, truncated; a spin does the rest
    EXPECT_EQ(fast, 31);

    // 2 ms or less left: no sleep, only the spin.
    plan = planLimiter(fast, 1.6, 3.5);
    EXPECT_TRUE(plan.hold);
    EXPECT_EQ(plan.sleepMs, 0u);

    // One frame of half a period or more resets the count: a waiting present is never slowed.
    plan = planLimiter(fast, period / 2, period);
    EXPECT_FALSE(plan.hold);
    EXPECT_EQ(fast, 0);
    EXPECT_FALSE(planLimiter(fast, 1.0, period).hold);
    EXPECT_EQ(fast, 1);

    // The count stops at 1000.
    fast = 1000;
    EXPECT_TRUE(planLimiter(fast, 1.0, period).hold);
    EXPECT_EQ(fast, 1000);
}

TEST(FramePacing, StampsComparedBySubtraction) {
    struct Case {
        const char* name;
        uint32_t stamp, now;
        bool due;
    };
    const Case cases[] = {
        {"never read", 0, 10, true},
        {"fresh", 1001, 1500, false},
        {"stamped on this very tick, an even one", tickStamp(1234), 1234, false},
        {"just at the interval", 1001, 3001, false},
        {"older than the interval", 1001, 3002, true},
        {"across the 32-bit wrap, fresh", 0xFFFFFF01u, 0x100u, false},
        {"across the 32-bit wrap, old", 0xFFFFF001u, 0x1000u, true},
        // SDL's ticks start again after SDL_Quit: a stamp from a long earlier session is stale.
        {"ticks restarted", 600001, 40, true},
    };
    for (const Case& c : cases) EXPECT_EQ(stampDue(c.stamp, c.now, 2000), c.due) << c.name;
    EXPECT_EQ(tickStamp(0), 1u);
    EXPECT_EQ(tickStamp(1234), 1235u);
}

// While a batch runs, one frame after another on a clock that goes on by itself: which are
// drawn. Outside a batch every frame is.
TEST(FramePacing, ABatchDrawsTheFramesThatChange) {
    struct Frame {
        const char* name;
        uint32_t now;
        bool quiet, input;
        const char* words;
        bool drawn;
    };
    const Frame frames[] = {
        {"the press that starts the batch", 1000, true, true, "Renaming 0/3000", true},
        {"its count moves on at once", 1017, true, false, "Renaming 40/3000", false},
        {"and for a while", 1249, true, false, "Renaming 700/3000", false},
        {"a quarter of a second later it is drawn", 1252, true, false, "Renaming 710/3000", true},
        {"the same words", 1600, true, false, "Renaming 710/3000", false},
        {"a press at once", 1610, true, true, "Renaming 1000/3000", true},
        {"a held move, nothing changes", 2600, true, false, "Renaming 1000/3000", false},
        {"a second after the last frame, one all the same", 2612, true, false, "Renaming 1000/3000",
         true},
        {"a toast that comes", 2870, true, false, "Renaming 1000/3000 Stopping", true},
        {"the batch ends: every frame again", 2871, false, false, "", true},
        {"and the next", 2888, false, false, "", true},
    };
    QuietFrames quiet;
    for (const Frame& frame : frames) {
        EXPECT_EQ(frameDue(quiet, {frame.now, frame.quiet, frame.input, frame.words}), frame.drawn)
            << frame.name;
    }
    // A new batch's first frame is drawn whatever the time of the last one.
    QuietFrames fresh;
    EXPECT_TRUE(frameDue(fresh, {5, true, false, "Restoring"}));
    EXPECT_FALSE(frameDue(fresh, {6, true, false, "Restoring"}));
}

}  // namespace
