#pragma once
// The frame's timing: the display's refresh period, the animation scale that every eased
// animation multiplies its per-frame step by (App::displayPeriodMs, App::animationScale), the
// limiter for displays whose present does not wait for vertical sync (the software renderer),
// and the frames that a batch in the background leaves undrawn.
#include <cstdint>
#include <string>

namespace ui {

inline constexpr double kSixtyHzPeriodMs = 1000.0 / 60.0;

// A tick with its lowest bit forced to 1, so that 0 keeps meaning "never".
inline uint32_t tickStamp(uint32_t ticks) {
    return ticks | 1u;
}
// A stamp is due again when it is 0 or more than intervalMs old. By subtraction: SDL's ticks
// start again at 0 after every SDL_Quit, and a stamp from an earlier session must not look
// fresh for as long as that session lasted. A stamp of an even tick stands one ahead of it, and
// is fresh while the clock is still on that tick.
inline bool stampDue(uint32_t stamp, uint32_t now, uint32_t intervalMs) {
    return stamp == 0 || (now - stamp > intervalMs && stamp - now != 1);
}

// Refresh rates taken as the display's: 30 to 500 Hz. Virtual displays report 0.
bool refreshRateAccepted(int hz);
// dt in display periods, rounded to whole periods above 0.75, in 60 Hz frames, kept within
// 0.1 to 4.
float animationScaleFor(float dtMs, float periodMs);
// The frame time from the performance counter; the first frame of a session (no previous
// counter) counts one 60 Hz frame.
float frameDeltaMs(uint64_t counter, uint64_t previousCounter, double msPerTick);

struct FrameAverages {
    float frameMs;
    float fps;
};
// The running averages after a frame of dtMs.
FrameAverages averageFrame(FrameAverages old, float dtMs);

struct LimiterPlan {
    bool hold = false;     // hold the frame to one full period
    uint32_t sleepMs = 0;  // sleep this long first, then spin to the period's end
};
// After 30 frames in a row faster than half a period the frame is held to a whole period; one
// slower frame resets the count, so a display whose present waits is never slowed.
LimiterPlan planLimiter(int32_t& fastFrames, double elapsedMs, double periodMs);

// While Rename all or its Undo runs, a frame that would show what the last one showed is not
// drawn: each drawn frame costs the renderer CPU time (tens of milliseconds with Mesa's
// llvmpipe, where no GPU draws), which the worker's renames would lack. The words that change by
// themselves (the progress line's count, the toast) are drawn anew at most every kQuietWordsMs; a
// press, a held button, a key, the mouse or a window event is drawn at once; and a frame is drawn
// at least every kQuietFrameMs, for whatever else moves and for the watchdog.
inline constexpr uint32_t kQuietWordsMs = 250;
inline constexpr uint32_t kQuietFrameMs = 1000;

struct QuietFrames {
    std::string shown;     // `words` of the last frame drawn
    uint32_t drawnAt = 0;  // tickStamp of the SDL ticks of the last frame drawn; 0 = none
};
struct FrameAsks {
    uint32_t now = 0;    // SDL ticks
    bool quiet = false;  // a batch runs: a frame is drawn only when it changes
    bool input = false;  // a press, a held button, a key, the mouse or a window event
    std::string words;   // the texts of the frame that change by themselves
};
// Whether this frame is drawn; a drawn frame is noted in `quiet`.
bool frameDue(QuietFrames& quiet, const FrameAsks& asks);

}  // namespace ui
