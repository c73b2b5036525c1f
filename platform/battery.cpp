/*
 * Maps SDL's or Windows' raw power figures to one BatteryReading. The last three functions each
 * take a fresh reading, so figures from separate calls may belong to different moments.
 */
#include "platform/battery.h"

#include <algorithm>

namespace platform {

BatteryReading batteryReadingFrom(SDL_PowerState state, int percent) {
    BatteryReading reading;
    reading.percent = percent < 0 ? 100 : std::min(percent, 100);
    // Unknown and no-battery states also count as charging: only ON_BATTERY gives 0.
    reading.charging = state == SDL_POWERSTATE_ON_BATTERY ? 0 : 1;
    reading.present = state == SDL_POWERSTATE_ON_BATTERY || state == SDL_POWERSTATE_CHARGING ||
                              state == SDL_POWERSTATE_CHARGED
                          ? 1
                          : 0;
    return reading;
}

BatteryReading batteryReadingFromPowerStatus(bool read, unsigned char acLineStatus,
                                             unsigned char batteryLifePercent,
                                             unsigned char batteryFlag) {
    constexpr unsigned char kNoSystemBattery = 128, kUnknownStatus = 255;
    BatteryReading reading;
    // The struct's defaults are the answer here: 100 percent, charging, no battery.
    if (!read) return reading;
    // The explicit int lets std::min compare an unsigned char with an int; 255 becomes 100, 57
    // stays 57.
    reading.percent = std::min<int>(batteryLifePercent, 100);
    reading.charging = acLineStatus == 0 ? 0 : 1;
    reading.present = batteryFlag == kNoSystemBattery || batteryFlag == kUnknownStatus ? 0 : 1;
    return reading;
}

int batteryPercent(int& out) {
    out = currentBatteryReading().percent;
    return 0;
}

int isCharging(int& out) {
    out = currentBatteryReading().charging;
    return 0;
}

int hasBattery(int& out) {
    out = currentBatteryReading().present;
    return 0;
}

}  // namespace platform
