/*
 * Tests the watchdog's decision for a round on made-up ticks, frame counts and memory sizes,
 * without a thread or real waiting. Small builders make the state, the inputs and the expected
 * actions; a table then checks single rounds, and a second test carries one state through 300
 * rounds. The step changes the state it is given, which is how a report is remembered. Actions are
 * compared as a whole, so an unexpected one fails a case too.
 */
#include "platform/watchdog_step.h"

#include <gtest/gtest.h>

namespace {

using platform::WatchdogActions;
using platform::WatchdogInputs;
using platform::WatchdogState;

// Gives a state whose next round is due to check frames, since its round number is a multiple of
// 4. With 29 checks done, the next round is number 116 and makes the 30th check.
WatchdogState checkRound(uint32_t checksDone, bool hang = false) {
    WatchdogState state;
    state.round = checksDone * 4;
    state.progressChecks = checksDone;
    state.hangReported = hang;
    return state;
}

// A zero lastPresent stands for no frame shown yet, and a zero firstInput for no input yet.
WatchdogInputs at(uint32_t now, uint32_t lastPresent, uint32_t firstInput = 0,
                  uint32_t frames = 0) {
    WatchdogInputs inputs;
    inputs.now = now;
    inputs.lastPresentTick = lastPresent;
    inputs.firstInputTick = firstInput;
    inputs.frameCount = frames;
    return inputs;
}

// Works on its own copy, so it can wrap a call of at() inside a table row.
WatchdogInputs withMemory(WatchdogInputs inputs, uint64_t bytes, bool known = true) {
    inputs.memoryKnown = known;
    inputs.memoryBytes = bytes;
    return inputs;
}

WatchdogActions noFrames(uint32_t ms) {
    WatchdogActions actions;
    actions.noFrames = true;
    actions.noFramesMs = ms;
    return actions;
}

// Takes a pointer to the member, so one helper can expect any single flag with all others unset.
WatchdogActions only(bool WatchdogActions::*flag) {
    WatchdogActions actions;
    actions.*flag = true;
    return actions;
}

// Adds the alive line to other expected actions, because one round can report both.
WatchdogActions alive(uint32_t frames, WatchdogActions actions = {}) {
    actions.alive = true;
    actions.aliveFrames = frames;
    return actions;
}

struct StepCase {
    const char* name;
    WatchdogState before;
    WatchdogInputs inputs;
    WatchdogActions expected;
    bool hangAfter;
};

TEST(WatchdogStep, DecidesEachRound) {
    // An odd stamp is never 0, which leaves 0 free to mean that nothing has happened yet.
    const uint32_t t = 100001;  // stamps carry bit 0
    WatchdogState aliveDue = checkRound(29);
    // The count at the previous alive line: with 1750 frames now, the new line must say 750.
    aliveDue.aliveFrameCount = 1000;
    WatchdogState memoryDone = checkRound(1);
    memoryDone.memoryReported = true;
    // Tick differences must survive the 32-bit wrap: from 4294966001 it is 1295 ms to the wrap and
    // 4000 more, so 5295. A stamp 2 ms ahead of now would by the same unsigned subtraction look
    // like a huge age, yet has to count as 0. The limits are strict: 5000 ms is no hang and 5001
    // is one, while frames are back only below 1000 ms.
    const StepCase cases[] = {
        {"exactly 5000 ms is not a hang", checkRound(1), at(t + 5000, t), {}, false},
        {"5001 ms is", checkRound(1), at(t + 5001, t), noFrames(5001), true},
        {"only every 4th round checks frames",
         [] {
             auto s = checkRound(1);
             s.round += 1;
             return s;
         }(),
         at(t + 9000, t),
         {},
         false},
        {"a hang is reported once", checkRound(1, true), at(t + 9000, t), {}, true},
        {"a stamp later than now is 0 ms", checkRound(1), at(t, t + 2), {}, false},
        {"so it brings frames back", checkRound(1, true), at(t, t + 2),
         only(&WatchdogActions::framesBack), false},
        {"frames back at 999 ms", checkRound(1, true), at(t + 999, t),
         only(&WatchdogActions::framesBack), false},
        {"not at 1000 ms", checkRound(1, true), at(t + 1000, t), {}, true},
        {"a wrapped tick still counts forward", checkRound(1), at(4000, 4294966001u),
         noFrames(5295), true},
        {"no first frame before any input", checkRound(1), at(t + 60000, 0, 0), {}, false},
        {"first input exactly 5000 ms ago", checkRound(1), at(t + 5000, 0, t), {}, false},
        {"first input 5001 ms ago", checkRound(1), at(t + 5001, 0, t),
         only(&WatchdogActions::noFirstFrame), true},
        {"no first frame shares the hang flag", checkRound(1, true), at(t + 9000, 0, t), {}, true},
        {"memory at 1.5 GiB is fine", checkRound(1), withMemory(at(t, t), 0x60000000), {}, false},
        {"memory above it is reported", checkRound(1), withMemory(at(t, t), 0x60000001),
         only(&WatchdogActions::memory), false},
        {"memory is checked on every round",
         [] {
             auto s = checkRound(1);
             s.round += 3;
             return s;
         }(),
         withMemory(at(t, t), 0x70000000), only(&WatchdogActions::memory), false},
        {"memory that cannot be read",
         checkRound(1),
         withMemory(at(t, t), 0x70000000, false),
         {},
         false},
        {"memory is reported once", memoryDone, withMemory(at(t, t), 0x70000000), {}, false},
        {"the 30th check logs alive", aliveDue, at(t + 20, t, 0, 1750), alive(750), false},
        {"alive and a hang together", aliveDue, at(t + 6000, t, 0, 1000), alive(0, noFrames(6000)),
         true},
        {"no alive line before the first frame", aliveDue, at(t, 0, 0, 1000), {}, false},
    };
    for (const StepCase& c : cases) {
        // The step writes to its state, so it gets a copy and the row keeps the old round number
        // for the comparison.
        WatchdogState state = c.before;
        EXPECT_EQ(platform::watchdogStep(state, c.inputs), c.expected) << c.name;
        EXPECT_EQ(state.hangReported, c.hangAfter) << c.name;
        // The round number advances whether or not anything was checked or reported.
        EXPECT_EQ(state.round, c.before.round + 1) << c.name;
    }
}

TEST(WatchdogStep, RoundsOverTime) {
    // A program that shows 10 frames a second for a while, with memory above the limit
    // throughout: memory fires in the first round only, and the alive lines come on the
    // 30th and 60th checks (rounds 116 and 236) with the frames since the previous one.
    WatchdogState state;
    int memoryReports = 0;
    std::vector<std::pair<uint32_t, uint32_t>> aliveLines;  // round, frames
    uint32_t frames = 0;
    for (uint32_t round = 0; round < 300; ++round) {
        // Rounds are 250 ms apart and now is even, so the odd offsets below give odd stamps; a
        // frame 101 ms old is never near a hang.
        const uint32_t now = 1000 + 250 * (round + 1);
        // Ten frames are added before each checking round, so the count is 300 at round 116 and
        // 600 at round 236, which is 300 for each alive line.
        if (round % 4 == 0) frames += 10;
        const WatchdogActions actions = platform::watchdogStep(
            state, withMemory(at(now, now - 101, now - 2001, frames), 0x80000000));
        memoryReports += actions.memory;
        if (actions.alive) aliveLines.emplace_back(round, actions.aliveFrames);
        EXPECT_FALSE(actions.noFrames || actions.noFirstFrame || actions.framesBack) << round;
    }
    EXPECT_EQ(memoryReports, 1);
    EXPECT_EQ(aliveLines, (std::vector<std::pair<uint32_t, uint32_t>>{{116, 300}, {236, 300}}));
}

}  // namespace
