#pragma once
// The pause that holds the launch splash on screen, which tests replace so that they don't
// sleep; and what the next session tells of the last launch besides how it ended.
#include <cstdint>
#include <string>

namespace ui {

// SDL_Delay until replaced; null restores it.
void setLaunchSplashPauseForTest(void (*pause)(uint32_t milliseconds));

// The game's chosen emulator wasn't installed and another ran in its place: the key of the game
// and "crash.sh is not installed, so retroarch ran instead". Process-wide, as the App goes with
// its session; each launch sets it anew (an empty key when the chosen emulator ran).
struct StandInEmulator {
    std::string key;
    std::string told;
};
// The last launch's, which is forgotten.
StandInEmulator takeStandInOfLastLaunch();

}  // namespace ui
