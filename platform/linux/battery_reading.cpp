/*
 * Reads SDL's power state and charge percentage and has batteryReadingFrom interpret them.
 */
#include "platform/battery.h"

namespace platform {

BatteryReading currentBatteryReading() {
    int percent = -1;
    const SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    return batteryReadingFrom(state, percent);
}

}  // namespace platform
