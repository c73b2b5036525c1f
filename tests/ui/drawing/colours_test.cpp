/*
 * Checks colour arithmetic, card layout numbers and animation curves against tables of worked
 * values, without a window or renderer. A packed colour holds red in its lowest byte and alpha in
 * its highest, so #FF8000 becomes 0xFF0080FF. The colour and easing tests call functions and
 * compare what they return. The card test works through shared state instead: applyCardSize reads
 * displayOptions and leaves its result in cardMetrics, so the option must be set before the call
 * and both must be put back afterwards.
 */
#include "ui/drawing/colours.h"

#include <gtest/gtest.h>

#include "library/colour_text.h"
#include "ui/media/theme.h"
#include "ui/screens/card_metrics.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

TEST(Colours, ParseScaleAndBlend) {
    // The 7 passed along is the fallback, returned for text without a # or with 3, 5 or 7 digits.
    // A bad last digit is not refused: #12345G reads as 0x012345, giving red 01, green 23 and blue
    // 45.
    const struct {
        const char* text;
        uint32_t expected;
    } parsed[] = {
        {"#FF8000", 0xFF0080FF}, {"#11223344", 0x44332211},
        {"#12345G", 0xFF452301}, {"#12345a", 0xFF5a3412},
        {"FF8000", 7},           {"#FFF", 7},
        {"#1234567", 7},         {"#12345", 7},
    };
    for (const auto& row : parsed) {
        EXPECT_EQ(library::parseHexColour(row.text, 7), row.expected) << row.text;
    }

    // Products stop at 255 and lose their fraction, while alpha stays as it was: 200 * 2 = 400
    // gives 255, and 11 * 0.5 = 5.5 gives 5.
    const struct {
        uint32_t colour;
        float factor;
        uint32_t expected;
    } scaled[] = {
        {packedColour(200, 100, 10, 128), 2.0f, packedColour(255, 200, 20, 128)},
        {packedColour(200, 100, 11, 7), 0.5f, packedColour(100, 50, 5, 7)},
        {packedColour(1, 2, 3, 255), 0.0f, packedColour(0, 0, 0, 255)},
    };
    for (const auto& row : scaled) {
        EXPECT_EQ(scaleColour(row.colour, row.factor), row.expected) << row.factor;
    }

    const struct {
        uint32_t a, b;
        float t;
        uint32_t expected;
    } blended[] = {
        {packedColour(0, 0, 0, 0), packedColour(255, 255, 255, 255), 0.0f,
         packedColour(0, 0, 0, 0)},
        {packedColour(0, 0, 0, 0), packedColour(255, 255, 255, 255), 1.0f,
         packedColour(255, 255, 255, 255)},
        // truncated per channel, alpha included, and downward blends too
        {packedColour(0, 100, 200, 0), packedColour(255, 0, 100, 255), 0.5f,
         packedColour(127, 50, 150, 127)},
        {packedColour(10, 10, 10, 10), packedColour(20, 20, 20, 20), 0.25f,
         packedColour(12, 12, 12, 12)},
    };
    for (const auto& row : blended) {
        EXPECT_EQ(blendColour(row.a, row.b, row.t), row.expected) << row.t;
    }
}

TEST(CardMetrics, FollowCardSizeAndLayout) {
    const struct {
        bool tv;
        CardSize cardSize;
        CardMetrics expected;
    } rows[] = {
        {false, CardSize::Small, {6, 28, 30, 159, 218, 218, 285, 33}},
        {false, CardSize::Medium, {5, 36, 30, 190, 260, 260, 340, 40}},
        {false, CardSize::Large, {4, 36, 30, 216, 296, 296, 387, 45}},
        {true, CardSize::Small, {5, 48, 28, 171, 235, 243, 310, 36}},
        {true, CardSize::Medium, {4, 60, 28, 204, 280, 290, 370, 44}},
        {true, CardSize::Large, {3, 60, 28, 232, 319, 330, 421, 50}},
    };
    const DisplayOptions saved = displayOptions;
    for (const auto& row : rows) {
        displayOptions.cardSize = row.cardSize;
        applyCardSize(row.tv);
        const CardMetrics& m = cardMetrics;
        const CardMetrics& e = row.expected;
        SCOPED_TRACE(testing::Message()
                     << "tv " << row.tv << " size " << static_cast<int>(row.cardSize));
        EXPECT_EQ(m.gridColumns, e.gridColumns);
        EXPECT_EQ(m.gridColumnGap, e.gridColumnGap);
        EXPECT_EQ(m.gridRowGap, e.gridRowGap);
        EXPECT_EQ(m.gridCardWidth, e.gridCardWidth);
        EXPECT_EQ(m.gridCardHeight, e.gridCardHeight);
        EXPECT_EQ(m.carouselCardWidth, e.carouselCardWidth);
        EXPECT_EQ(m.carouselCardHeight, e.carouselCardHeight);
        EXPECT_EQ(m.carouselGap, e.carouselGap);
    }
    // The options go back first because applyCardSize reads them; later tests in this process
    // would otherwise start with the last row's large TV cards.
    displayOptions = saved;
    applyCardSize(false);
}

TEST(Easing, CurveAndEntrance) {
    const float knots[5] = {0, 0.62f, 0.74f, 0.86f, 1};
    const float values[5] = {1.6f, 1.6f, 3.2f, 1.2f, 1.6f};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(curveAt(knots[i], knots, values), values[i]);
    // Past the last knot the curve holds its last value.
    EXPECT_FLOAT_EQ(curveAt(1.5f, knots, values), 1.6f);
    EXPECT_FLOAT_EQ(curveAt(0.68f, knots, values), 2.4f);  // the middle of a smoothstep

    // An entrance lasts 420 ms after its delay and eases out as 1 - (1 - p)^3: 310 ms with a delay
    // of 100 gives p = 0.5, so 0.875. In the wrapped row the unsigned difference is 5 + 16 = 21
    // ms, so p = 0.05 and the result 0.142625.
    const struct {
        uint32_t elapsed;
        float delay, expected;
    } rows[] = {
        {0, 100, 0},
        {100, 100, 0},
        {310, 100, 0.875f},
        {520, 100, 1},
        {900, 100, 1},
        {0, 0, 0},
        {420, 0, 1},
        // a screen change stamped just before the tick counter wrapped
        {static_cast<uint32_t>(5 - 0xFFFFFFF0u), 0, 0.142625f},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(entranceProgressAt(row.elapsed, row.delay), row.expected, 1e-3f) << row.elapsed;
    }
}

}  // namespace
