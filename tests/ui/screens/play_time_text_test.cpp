/*
 * Checks a play time's wording on both sides of each change: empty below a minute, minutes below
 * an hour, then both units.
 */
#include "ui/screens/play_time_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using ui::playTimeText;

TEST(PlayTimeText, MinutesThenHoursAndMinutes) {
    // Leftover seconds are cut, not rounded: 3599 is 59 min 59 s and gives 59.
    const std::pair<int32_t, const char*> cases[] = {{-5, ""},
                                                     {59, ""},
                                                     {60, "about 1 min"},
                                                     {3599, "about 59 min"},
                                                     {3600, "about 1 h 0 min"},
                                                     {3661, "about 1 h 1 min"}};
    // The streamed seconds tell which case failed.
    for (const auto& [seconds, text] : cases) EXPECT_EQ(playTimeText(seconds), text) << seconds;
}

}  // namespace
