/*
 * Asks Windows for the power status and passes its fields, and whether the call worked, to
 * batteryReadingFromPowerStatus.
 */
#include <windows.h>

#include "platform/battery.h"

namespace platform {

BatteryReading currentBatteryReading() {
    SYSTEM_POWER_STATUS status = {};
    const bool read = GetSystemPowerStatus(&status) != 0;
    return batteryReadingFromPowerStatus(read, status.ACLineStatus, status.BatteryLifePercent,
                                         status.BatteryFlag);
}

}  // namespace platform
