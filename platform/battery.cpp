#include "platform/battery.h"

#include <algorithm>

namespace platform {

namespace {

BatteryReading currentReading() {
    int percent = -1;
    const SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    return batteryReadingFrom(state, percent);
}

}  // namespace

BatteryReading batteryReadingFrom(SDL_PowerState state, int percent) {
    BatteryReading reading;
    reading.percent = percent < 0 ? 100 : std::min(percent, 100);
    reading.charging = state == SDL_POWERSTATE_ON_BATTERY ? 0 : 1;
    return reading;
}

int batteryPercent(int& out) {
    out = currentReading().percent;
    return 0;
}

int isCharging(int& out) {
    out = currentReading().charging;
    return 0;
}

}  // namespace platform
