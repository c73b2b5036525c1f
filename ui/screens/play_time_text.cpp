/*
 * Words a number of seconds, rounded down to minutes: 3725 gives "about 1 h 2 min", and anything
 * below 60, negatives included, gives "".
 */
#include "ui/screens/play_time_text.h"

#include <cstdio>

namespace ui {

std::string playTimeText(int32_t seconds) {
    char text[64];
    if (seconds < 60) return "";
    if (seconds < 3600) {
        snprintf(text, sizeof text, "about %ld min", static_cast<long>(seconds / 60));
    } else {
        snprintf(text, sizeof text, "about %ld h %ld min", static_cast<long>(seconds / 3600),
                 static_cast<long>((seconds % 3600) / 60));
    }
    return text;
}

}  // namespace ui
