#pragma once
// Battery state for the status bar, from SDL's power reading.
#include <SDL2/SDL_power.h>

namespace platform {

struct BatteryReading {
    int percent = 100;  // 0..100
    int charging = 1;   // 1 unless the machine is known to run on its battery
};

// Maps SDL's answer: the percentage capped at 100 (unknown, i.e. below 0, reads 100);
// charging 0 only while the machine is known to run on battery.
BatteryReading batteryReadingFrom(SDL_PowerState state, int percent);
// Write the current figure to out and return 0.
int batteryPercent(int& out);
int isCharging(int& out);

}  // namespace platform
