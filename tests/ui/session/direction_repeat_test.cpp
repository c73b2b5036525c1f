// Held directions at a steady 60 Hz: which frames act.
#include <gtest/gtest.h>

#include <vector>

#include "platform/buttons.h"
#include "ui/session/direction_repeat.h"

namespace {

using namespace ui;

using namespace platform;

constexpr double kFrameMs = 1000.0 / 60.0;

// Runs one held mask per frame (pressed follows from the frame before, as the loop makes it);
// the frames (by number) at which a direction press came out, and what it was.
std::vector<std::pair<int, uint64_t>> run(const std::vector<uint64_t>& heldPerFrame,
                                          double startMs = 5000.0) {
    DirectionRepeat state;
    uint64_t previous = 0;
    std::vector<std::pair<int, uint64_t>> acted;
    for (size_t i = 0; i < heldPerFrame.size(); ++i) {
        const uint64_t held = heldPerFrame[i];
        const uint64_t pressed = held & ~previous;
        const uint64_t out = repeatDirections(state, held, pressed, startMs + i * kFrameMs);
        if (out != 0) acted.emplace_back(static_cast<int>(i), out);
        previous = held;
    }
    return acted;
}

std::vector<uint64_t> holding(uint64_t mask, int frames) {
    return std::vector<uint64_t>(frames, mask);
}

TEST(DirectionRepeat, HoldingRightForOneSecondActsElevenTimes) {
    const auto acted = run(holding(kButtonRight, 60));
    ASSERT_EQ(acted.size(), 11u);
    // On the press, at 350 ms (frame 21), then every 66.67 ms (four frames).
    const std::vector<int> frames = {0, 21, 25, 29, 33, 37, 41, 45, 49, 53, 57};
    for (size_t i = 0; i < acted.size(); ++i) {
        EXPECT_EQ(acted[i].first, frames[i]) << i;
        EXPECT_EQ(acted[i].second, kButtonRight);
    }
}

TEST(DirectionRepeat, AChangedSetStartsOver) {
    struct Case {
        const char* name;
        std::vector<uint64_t> held;
        std::vector<std::pair<int, uint64_t>> acted;
    };
    std::vector<uint64_t> addDown = holding(kButtonRight, 30);
    const auto both = holding(kButtonRight | kButtonDown, 30);
    addDown.insert(addDown.end(), both.begin(), both.end());
    std::vector<uint64_t> letGo = holding(kButtonRight, 30);
    letGo.push_back(0);
    const auto again = holding(kButtonRight, 10);
    letGo.insert(letGo.end(), again.begin(), again.end());
    std::vector<uint64_t> stickThenPad = holding(kStickRight, 10);
    const auto pad = holding(kButtonRight, 10);
    stickThenPad.insert(stickThenPad.end(), pad.begin(), pad.end());

    const std::vector<Case> cases = {
        // Down acts at once; the repeat then waits 350 ms for both.
        {"adding down",
         addDown,
         {{0, kButtonRight},
          {21, kButtonRight},
          {25, kButtonRight},
          {29, kButtonRight},
          {30, kButtonDown},
          {51, kButtonRight | kButtonDown},
          {55, kButtonRight | kButtonDown},
          {59, kButtonRight | kButtonDown}}},
        // Released and pressed again: at once, with a fresh 350 ms wait.
        {"let go and pressed again",
         letGo,
         {{0, kButtonRight},
          {21, kButtonRight},
          {25, kButtonRight},
          {29, kButtonRight},
          {31, kButtonRight}}},
        // The stick's right and the d-pad's right are different sets.
        {"stick then d-pad", stickThenPad, {{0, kStickRight}, {10, kButtonRight}}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.held), c.acted) << c.name;
}

TEST(DirectionRepeat, ALateRepeatStartsFromNow) {
    DirectionRepeat state;
    EXPECT_EQ(repeatDirections(state, kButtonUp, kButtonUp, 1000), kButtonUp);
    EXPECT_DOUBLE_EQ(state.due, 1350);
    // A stall: the frame arrives long after the next due time would have been.
    EXPECT_EQ(repeatDirections(state, kButtonUp, 0, 1500), kButtonUp);
    EXPECT_DOUBLE_EQ(state.due, 1500 + kRepeatEveryMs);
    // On time (up to 6 ms early): the next due time follows the last one.
    EXPECT_EQ(repeatDirections(state, kButtonUp, 0, state.due - 5), kButtonUp);
    EXPECT_DOUBLE_EQ(state.due, 1500 + 2 * kRepeatEveryMs);
    EXPECT_EQ(repeatDirections(state, kButtonUp, 0, state.due - 7), 0u);
}

TEST(DirectionRepeat, OtherButtonsNeitherActNorDisturb) {
    // A held A beside the direction changes nothing; pressing A alone gives no direction.
    std::vector<uint64_t> held = holding(kButtonLeft, 22);
    held[10] |= kButtonA;
    const auto acted = run(held);
    EXPECT_EQ(acted, (std::vector<std::pair<int, uint64_t>>{{0, kButtonLeft}, {21, kButtonLeft}}));
    EXPECT_TRUE(run(holding(kButtonA, 30)).empty());
}

TEST(DirectionRepeat, DirectionsFromPadAndStick) {
    struct Case {
        uint64_t mask;
        bool up, down, left, right;
    };
    const Case cases[] = {
        {kButtonUp, true, false, false, false},
        {kStickUp, true, false, false, false},
        {kButtonDown, false, true, false, false},
        {kStickDown, false, true, false, false},
        {kButtonLeft, false, false, true, false},
        {kStickLeft, false, false, true, false},
        {kButtonRight, false, false, false, true},
        {kStickRight, false, false, false, true},
        {kButtonUp | kStickRight, true, false, false, true},
        {kButtonA, false, false, false, false},
    };
    for (const Case& c : cases) {
        const Directions d = directionsOf(c.mask);
        EXPECT_EQ(d.up, c.up) << c.mask;
        EXPECT_EQ(d.down, c.down) << c.mask;
        EXPECT_EQ(d.left, c.left) << c.mask;
        EXPECT_EQ(d.right, c.right) << c.mask;
    }
}

}  // namespace
