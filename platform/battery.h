#pragma once
// Battery state for the status bar: on Windows from the system's power status
// (GetSystemPowerStatus), on Linux from SDL's power reading.
#include <SDL2/SDL_power.h>

namespace platform {

struct BatteryReading {
    int percent = 100;  // 0..100
    int charging = 1;   // 1 unless the machine is known to run on its battery
    int present = 0;    // 1 only when the machine is known to have a battery
};

// Maps SDL's answer: the percentage capped at 100 (unknown, i.e. below 0, reads 100);
// charging 0 only while the machine is known to run on battery; present only for a battery
// that runs the machine, charges or is charged (not for NO_BATTERY or UNKNOWN).
BatteryReading batteryReadingFrom(SDL_PowerState state, int percent);
// Maps Windows' power status: `read` false when it couldn't be read (100 percent, charging);
// a percentage of 255 (no figure) reads 100, others are capped at 100; charging 0 only while the
// mains line is off-line (0), so 1 (on-line) and 255 (no reading) count as charging; present
// unless the battery flag says there is no system battery (128) or nothing is known (255).
BatteryReading batteryReadingFromPowerStatus(bool read, unsigned char acLineStatus,
                                             unsigned char batteryLifePercent,
                                             unsigned char batteryFlag);
// This machine's reading now (platform/<system>/battery_reading.cpp).
BatteryReading currentBatteryReading();
// Write the current figure to out and return 0. A machine without a battery reports 100
// percent and charging; hasBattery writes 0 for it.
int batteryPercent(int& out);
int isCharging(int& out);
int hasBattery(int& out);

}  // namespace platform
