#pragma once
// The battery figures the header shows (App::headerBattery), read again at most every 2000 ms.
#include <cstdint>

namespace ui {

struct HeaderBattery {
    int percent = 100;
    int charging = 1;
    uint32_t readAt = 0;  // SDL ticks with bit 0 set; 0 = never read
    int present = 1;      // 0 on a machine without a battery: no battery is drawn
};

}  // namespace ui
