#pragma once
// The pause that holds the launch splash on screen. Tests replace it so that they don't sleep.
#include <cstdint>

namespace ui {

// SDL_Delay until replaced; null restores it.
void setLaunchSplashPauseForTest(void (*pause)(uint32_t milliseconds));

}  // namespace ui
